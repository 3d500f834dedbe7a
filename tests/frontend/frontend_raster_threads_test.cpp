/*
 * Checks how worker threads are spread over CPU cores. The first test covers the plain assignment
 * from a core list and a worker count; the second starts real threads, names them, and reads their
 * affinity back. Its expected cores come from the process's own affinity mask, not from fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "frontend/raster_threads.h"

namespace {

TEST(FrontendRasterThreads, WorkersTakeOneCoreEachOrAreLeftAlone) {
    struct Case {
        const char* what;
        std::vector<int> cores;
        int workers;
        std::vector<int> expected;
    };
    // With too few cores the result is empty rather than partial, so no worker is pinned while
    // another goes without.
    const Case cases[] = {
        {"two workers on two cores", {0, 1}, 2, {0, 1}},
        {"the cores the process may use, in order", {4, 7, 9}, 2, {4, 7}},
        {"more workers than cores", {0, 1}, 3, {}},
        {"no workers", {0, 1}, 0, {}},
        {"no cores known", {}, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frontend::AssignWorkerCores(c.cores, c.workers), c.expected) << c.what;
}

// Threads named like a pool's workers are pinned one to a core, by their number; other threads
// are left as they were.
TEST(FrontendRasterThreads, NamedWorkersArePinnedByTheirNumber) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cores.push_back(c);
    if (cores.size() < 2) GTEST_SKIP() << "needs two cores";

    // The threads spin on this flag so that they are still alive while they are named, pinned and
    // inspected.
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    // Started out of order: the numbers, not the start order, pick the cores.
    for (const char* name : {"spreadtest-1", "spreadtest-0", "otherthread"}) {
        threads.emplace_back([&done] {
            while (!done) std::this_thread::yield();
        });
        pthread_setname_np(threads.back().native_handle(), name);
    }
    EXPECT_EQ(frontend::SpreadWorkerThreads("spreadtest-"), 2);
    auto coresOf = [](std::thread& t) {
        cpu_set_t set;
        CPU_ZERO(&set);
        pthread_getaffinity_np(t.native_handle(), sizeof(set), &set);
        std::vector<int> out;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) out.push_back(c);
        return out;
    };
    // threads[0] carries the number 1 and so gets the second allowed core; threads[1] carries 0
    // and gets the first.
    EXPECT_EQ(coresOf(threads[0]), std::vector<int>{cores[1]});
    EXPECT_EQ(coresOf(threads[1]), std::vector<int>{cores[0]});
    EXPECT_EQ(coresOf(threads[2]), cores);
    done = true;
    // The flag must be set before joining, or the loops would never end.
    for (std::thread& t : threads) t.join();
}

}  // namespace
