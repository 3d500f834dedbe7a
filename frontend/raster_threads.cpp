/*
 * Pins worker threads to cores of their own by finding them by name under /proc and setting each
 * one's affinity. SpreadWorkerThreads pairs the workers, sorted by number, with the cores the
 * process may use, in ascending order. It sees just the threads that exist at the call, so it has
 * to run after the workers have started.
 */
#include "frontend/raster_threads.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace frontend {

std::vector<int> AssignWorkerCores(const std::vector<int>& cores, int workers) {
    if (workers <= 0 || static_cast<size_t>(workers) > cores.size()) return {};
    return {cores.begin(), cores.begin() + workers};
}

namespace {

std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

// This process's threads named `prefix` plus a number: (number, thread id).
std::vector<std::pair<int, pid_t>> Workers(const std::string& prefix) {
    std::vector<std::pair<int, pid_t>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = name.substr(prefix.size());
        // With the prefix "w-", the name "w-3" passes while "w-" and "w-3x" do not.
        if (number.empty() ||
            !std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            continue;
        found.emplace_back(std::atoi(number.c_str()),
                           static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    }
    // The order of directory entries is unspecified; sorting by number puts worker 2 before worker
    // 10.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

int SpreadWorkerThreads(const std::string& prefix) {
    const auto workers = Workers(prefix);
    const std::vector<int> cores = AssignWorkerCores(AllowedCores(), static_cast<int>(workers.size()));
    int pinned = 0;
    // There is one core per worker or none at all, so i is valid for both lists; 4 workers on 2
    // cores give no rounds and a result of 0.
    for (size_t i = 0; i < cores.size(); ++i) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cores[i], &one);
        if (sched_setaffinity(workers[i].second, sizeof(one), &one) == 0) ++pinned;
    }
    return pinned;
}

}  // namespace frontend
