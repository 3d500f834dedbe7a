// Start-up cost of the content folder: the whole read with every check, and the JSON parse alone
// with and without the path-keeping, depth-limited reader, so the checks' share is visible.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/content_json.h"
#include "engine/content/content_library.h"

namespace {

namespace fs = std::filesystem;

// Reads each file whole into memory up front, so the parse benchmarks time no disk access. A
// missing folder makes the directory iterator throw. The order of the texts is unspecified, which
// does no harm as each pass parses the full set.
std::vector<std::string> ContentTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : fs::recursive_directory_iterator(BARRAGE_CONTENT_DIR)) {
        // The extension must match exactly, case included: "a.json" is taken, "a.JSON" is not.
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

void BM_ReadContentFolder(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the loop, so each iteration reads the folder again and also pays for
        // destroying the library.
        engine::ContentLibrary lib(BARRAGE_CONTENT_DIR);
        benchmark::DoNotOptimize(lib.firstScene());
    }
}
BENCHMARK(BM_ReadContentFolder)->Unit(benchmark::kMillisecond);

void BM_ParseContentPlain(benchmark::State& state) {
    const std::vector<std::string> texts = ContentTexts();
    for (auto _ : state)
        for (const std::string& t : texts) benchmark::DoNotOptimize(nlohmann::json::parse(t));
}
BENCHMARK(BM_ParseContentPlain)->Unit(benchmark::kMillisecond);

void BM_ParseContentChecked(benchmark::State& state) {
    // Loaded before the timed loop, as in the plain benchmark. One iteration is a pass over all
    // the files, not one file, so the two times can be subtracted directly.
    const std::vector<std::string> texts = ContentTexts();
    for (auto _ : state)
        for (const std::string& t : texts) benchmark::DoNotOptimize(engine::ParseContentJson(t, "bench"));
}
BENCHMARK(BM_ParseContentChecked)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
