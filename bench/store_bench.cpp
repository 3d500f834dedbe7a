// Cost of the durable writes: every save store write and outbox append is its own synced
// transaction, so these numbers bound how many the game can afford per frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "engine/sdk/outbox.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "barrage-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

void BM_StoreSetInt(benchmark::State& state) {
    TempDir dir;
    auto store = engine::SqliteStore::Open(dir.path / "save.db");
    int32_t coins = 0;
    for (auto _ : state) store->SetInt("Coins", ++coins);
}
BENCHMARK(BM_StoreSetInt);

void BM_StoreGetInt(benchmark::State& state) {
    TempDir dir;
    auto store = engine::SqliteStore::Open(dir.path / "save.db");
    store->SetInt("Coins", 250);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Coins"));
}
BENCHMARK(BM_StoreGetInt);

void BM_OutboxRecord(benchmark::State& state) {
    TempDir dir;
    auto outbox = engine::Outbox::Open(dir.path / "outbox.db", [] { return 1.0; });
    for (auto _ : state) outbox->Record("publisher", "LevelStart", nlohmann::ordered_json::array({3, 2, 0}));
}
BENCHMARK(BM_OutboxRecord);

}  // namespace

BENCHMARK_MAIN();
