// Heap allocations in the steady frames of a real run: the program's headless autoplay (the first
// scene, the autoplay driver, seed 7, an in-memory store, the recording SDK layers), counted over
// frames 300 to 600, split into the physics library's own and everything else (operator new: our
// code and the standard library under it). The library's count is of the blocks the engine's
// recycling pool behind its allocator hook takes from the heap (see allocation_counter.h); a
// request served from the pool's free lists is not a heap request and is not counted there;
// lib_requests_frames_300_600 counts all the library's requests of the pool, served either way.
//
// With --sites (or STEADY_ALLOCATION_SITES=1) the call stacks of the counted allocations are
// gathered too and the commonest printed for each counter (names through addr2line, when it is
// installed), so a new allocation in a steady frame is found quickly, with the frames that
// allocate most. STEADY_ALLOCATION_SITES_TOP=N prints N sites a counter (15 by default);
// STEADY_ALLOCATION_SITES_FRAME=F gathers the sites of frame F alone.
//
// STEADY_ALLOCATION_FRAMES=FIRST,LAST counts frames FIRST to LAST instead (the counters are named
// after them), to look at later levels: a list that first grows after frame 600 shows there.
#include <dlfcn.h>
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

#include "allocation_counter.h"
#include "headless_game.h"

namespace {
bool gSites = false;
bool gInHook = false;
int64_t gSiteFrame = -1;  // STEADY_ALLOCATION_SITES_FRAME: gather the sites of this frame only
int64_t gFrame = 0;
uint64_t gFirst = 300, gLast = 600;  // the frames counted
constexpr int kDepth = 24;
struct Site {
    void* frames[kDepth];
    int depth;
    bool lib;  // the physics library's hook, not operator new
};
Site* gSiteLog = nullptr;  // fixed room, taken before counting starts
size_t gSiteCount = 0;
constexpr size_t kSiteRoom = 1 << 16;

// Not inlined, so every stack starts with it and the allocator entry (both skipped when printed).
[[gnu::noinline]] void Record(bool lib) {
    if (!gSites || gInHook || gSiteCount >= kSiteRoom || (gSiteFrame >= 0 && gFrame != gSiteFrame)) return;
    gInHook = true;
    Site& s = gSiteLog[gSiteCount++];
    s.depth = backtrace(s.frames, kDepth);
    s.lib = lib;
    gInHook = false;
}
}  // namespace

namespace {

// "function file:line" for each address, from addr2line on the binary holding it; the raw
// address where that fails.
std::vector<std::string> Names(const std::vector<void*>& addresses) {
    std::vector<std::string> names(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        char raw[32];
        std::snprintf(raw, sizeof raw, "%p", addresses[i]);
        names[i] = raw;
        Dl_info info;
        if (!dladdr(addresses[i], &info) || !info.dli_fname) continue;
        // The return address is one past the call: look up the call itself.
        const auto offset =
            reinterpret_cast<uintptr_t>(addresses[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
        char hex[32];
        std::snprintf(hex, sizeof hex, "%#zx", size_t(offset));
        const std::string command =
            "addr2line -f -C -e '" + std::string(info.dli_fname) + "' " + hex + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        char function[512] = "", place[512] = "";
        if (std::fgets(function, sizeof function, pipe) && std::fgets(place, sizeof place, pipe)) {
            function[std::strcspn(function, "\n")] = 0;
            place[std::strcspn(place, "\n")] = 0;
            if (std::strcmp(function, "??") != 0)
                names[i] = std::string(function).substr(0, 160) + "  " + place;
        }
        pclose(pipe);
    }
    return names;
}

void PrintSites(bool lib, const char* title) {
    std::map<std::vector<void*>, int> bySite;
    for (size_t i = 0; i < gSiteCount; ++i) {
        const Site& s = gSiteLog[i];
        if (s.lib != lib) continue;
        // Skipped: Record and the allocator entry (operator new, or the pool's two steps and the
        // library's entry, when it is not a tail call: frames in its LinearMath part).
        int skip = lib ? 4 : 2;
        for (Dl_info info; lib && skip < s.depth && dladdr(s.frames[skip], &info) && info.dli_fname &&
                           std::strstr(info.dli_fname, "LinearMath");)
            ++skip;
        std::vector<void*> key;
        for (int k = skip; k < s.depth; ++k) key.push_back(s.frames[k]);
        ++bySite[key];
    }
    std::vector<std::pair<int, std::vector<void*>>> sorted;
    for (auto& [k, n] : bySite) sorted.emplace_back(n, k);
    std::sort(sorted.rbegin(), sorted.rend());
    size_t top = 15;
    if (const char* env = std::getenv("STEADY_ALLOCATION_SITES_TOP")) top = std::strtoul(env, nullptr, 10);
    std::fprintf(stderr, "==== %s ====\n", title);
    for (size_t i = 0; i < std::min(sorted.size(), top); ++i) {
        std::fprintf(stderr, "%d allocations at\n", sorted[i].first);
        for (const std::string& name : Names(sorted[i].second))
            std::fprintf(stderr, "    %s\n", name.c_str());
    }
}

void BM_SteadyFrameAllocations(benchmark::State& state) {
    uint64_t news = 0, bullets = 0, served = 0;
    std::vector<std::pair<uint64_t, uint64_t>> perFrame;  // ours, the library's
    for (auto _ : state) {
        bench_support::HeadlessGame game;  // seed 7, the autoplay driver
        engine::Engine& engine = game.engine;
        game.Start();
        while (engine.time().frame < gFirst) engine.RunFrame();
        gSiteCount = 0;
        perFrame.assign(gLast - gFirst, {0, 0});  // room taken before counting
        gNew = 0;
        gBullet = 0;
        const auto pool0 = engine::physics_memory::Pool().stats();
        gOnAllocation = Record;
        while (engine.time().frame < gLast) {
            const uint64_t frame = engine.time().frame, n = gNew.load(), b = gBullet.load();
            gFrame = int64_t(frame);
            engine.RunFrame();
            perFrame[frame - gFirst] = {gNew.load() - n, gBullet.load() - b};
        }
        gOnAllocation = nullptr;
        news = gNew.load();
        bullets = gBullet.load();
        const auto pool1 = engine::physics_memory::Pool().stats();
        served = (pool1.reused - pool0.reused) + (pool1.heapAllocs - pool0.heapAllocs);
    }
    const std::string frames = "_frames_" + std::to_string(gFirst) + "_" + std::to_string(gLast);
    state.counters["our_allocs" + frames] = double(news);
    state.counters["lib_allocs" + frames] = double(bullets);
    // What the library asked of the pool, from its free lists or the heap.
    state.counters["lib_requests" + frames] = double(served);
    if (gSites) {
        // Which frames allocate: a burst (something created) or a steady trickle.
        std::vector<size_t> order(perFrame.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            return perFrame[x].first + perFrame[x].second > perFrame[y].first + perFrame[y].second;
        });
        size_t quiet = 0;
        for (const auto& [ours, lib] : perFrame) quiet += ours == 0 && lib <= 5;
        std::fprintf(stderr, "frames with no allocation of ours and at most 5 of the library's: %zu of %zu\n",
                     quiet, perFrame.size());
        for (size_t i = 0; i < std::min<size_t>(order.size(), 12); ++i)
            std::fprintf(stderr, "frame %llu: ours %llu, library %llu\n",
                         static_cast<unsigned long long>(order[i] + gFirst),
                         static_cast<unsigned long long>(perFrame[order[i]].first),
                         static_cast<unsigned long long>(perFrame[order[i]].second));
        PrintSites(false, "operator new");
        PrintSites(true, "physics library");
    }
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sites") == 0)
            gSites = true;
        else
            args.push_back(argv[i]);
    }
    if (const char* env = std::getenv("STEADY_ALLOCATION_SITES"))
        gSites = gSites || std::strcmp(env, "1") == 0;
    if (const char* env = std::getenv("STEADY_ALLOCATION_SITES_FRAME")) gSiteFrame = std::atoll(env);
    if (const char* env = std::getenv("STEADY_ALLOCATION_FRAMES")) {
        unsigned long long first = 0, last = 0;
        if (std::sscanf(env, "%llu,%llu", &first, &last) != 2 || first >= last) {
            std::fprintf(stderr, "STEADY_ALLOCATION_FRAMES wants FIRST,LAST with FIRST < LAST, not '%s'\n",
                         env);
            return 2;
        }
        gFirst = first;
        gLast = last;
    }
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
