#pragma once
// The software rasteriser's worker threads, spread one to a core. Left to the scheduler, two
// workers on a two-core machine are often woken on the same core and share it for whole frames
// (a frame then takes the time of one core), as each scene makes them sleep and wake again.
#include <string>
#include <vector>

namespace frontend {

// The core each of `workers` workers is pinned to, from the cores the process may run on, in
// order; empty (left to the scheduler) when there are more workers than cores, or none.
std::vector<int> AssignWorkerCores(const std::vector<int>& cores, int workers);

// Pins this process's threads named `prefix` followed by a worker number as AssignWorkerCores
// says; returns how many were pinned.
int SpreadWorkerThreads(const std::string& prefix);

}  // namespace frontend
