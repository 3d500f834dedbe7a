// Heap allocations in the steady frames of a real run: the program's headless autoplay (the first
// scene, the autoplay driver, seed 7, an in-memory store, the recording SDK layers), counted over
// frames 300 to 600, split into the physics library's own (its allocator hook) and everything
// else (operator new: our code and the standard library under it).
//
// With --sites (or STEADY_ALLOCATION_SITES=1) the call stacks of the counted allocations are
// gathered too and the commonest printed, so a new allocation in a steady frame is found quickly.
#include <LinearMath/btAlignedAllocator.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/sdk/platform.h"
#include "engine/store/memory_store.h"
#include "frontend/autoplay_driver.h"

namespace {
std::atomic<uint64_t> gNew{0};
std::atomic<uint64_t> gBullet{0};
bool gCounting = false;
bool gSites = false;
bool gInHook = false;
constexpr int kDepth = 12;
struct Site {
    void* frames[kDepth];
    int depth;
};
Site* gSiteLog = nullptr;  // fixed room, taken before counting starts
size_t gSiteCount = 0;
constexpr size_t kSiteRoom = 1 << 16;

void Record() {
    if (!gSites || gInHook || gSiteCount >= kSiteRoom) return;
    gInHook = true;
    Site& s = gSiteLog[gSiteCount++];
    s.depth = backtrace(s.frames, kDepth);
    gInHook = false;
}

void* CountedBulletAlloc(size_t size) {
    if (gCounting) gBullet.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void CountedBulletFree(void* p) {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    if (gCounting) {
        gNew.fetch_add(1, std::memory_order_relaxed);
        Record();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The counting operator new above takes its memory from malloc, so these hand it back to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

void PrintSites() {
    std::map<std::string, int> bySite;
    for (size_t i = 0; i < gSiteCount; ++i) {
        char** names = backtrace_symbols(gSiteLog[i].frames, gSiteLog[i].depth);
        std::string key;
        for (int k = 2; k < gSiteLog[i].depth && names; ++k) key += std::string("    ") + names[k] + "\n";
        std::free(names);
        ++bySite[key];
    }
    std::vector<std::pair<int, std::string>> sorted;
    for (auto& [k, n] : bySite) sorted.emplace_back(n, k);
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < std::min<size_t>(sorted.size(), 15); ++i)
        std::fprintf(stderr, "%d allocations at\n%s\n", sorted[i].first, sorted[i].second.c_str());
}

void BM_SteadyFrameAllocations(benchmark::State& state) {
    uint64_t news = 0, bullets = 0;
    for (auto _ : state) {
        engine::MemoryStore store;
        engine::ContentLibrary content(BARRAGE_CONTENT_DIR);
        engine::Engine engine(engine::EngineOptions{7});
        engine.SetStore(&store);
        engine.SetContent(&content);
        content.ApplyProject(engine.layers());
        std::shared_ptr<engine::CallRecorder> recorder;
        engine::InstallPlatform(engine::MakeRecordingPlatform(recorder), engine.services());
        frontend::AutoplayDriver autoplay(engine);
        engine.input().SetDriver(&autoplay);
        engine.LoadScene(content.firstScene());
        while (engine.time().frame < 300) engine.RunFrame();
        gNew = 0;
        gBullet = 0;
        gSiteCount = 0;
        gCounting = true;
        while (engine.time().frame < 600) engine.RunFrame();
        gCounting = false;
        news = gNew.load();
        bullets = gBullet.load();
        engine.input().SetDriver(nullptr);
    }
    state.counters["our_allocs_frames_300_600"] = double(news);
    state.counters["lib_allocs_frames_300_600"] = double(bullets);
    if (gSites) PrintSites();
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    btAlignedAllocSetCustom(CountedBulletAlloc, CountedBulletFree);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sites") == 0)
            gSites = true;
        else
            args.push_back(argv[i]);
    }
    if (const char* env = std::getenv("STEADY_ALLOCATION_SITES"))
        gSites = gSites || std::strcmp(env, "1") == 0;
    if (gSites) {
        gSiteLog = static_cast<Site*>(std::calloc(kSiteRoom, sizeof(Site)));
        void* warm[2];
        backtrace(warm, 2);  // its first call loads what it needs
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::free(gSiteLog);
    return 0;
}
