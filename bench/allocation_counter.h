#pragma once
// Heap allocations counted for a benchmark program: ours through a replaced global operator new,
// the physics library's where they reach the heap. The library allocates through the engine's
// recycling pool (engine/physics/physics_memory.h), installed as its hook before main; the pool's
// heap is set here to the counting functions, so gBullet counts the blocks the pool takes from the
// heap, not the requests it serves from its free lists. (A btAlignedAllocSetCustom call no longer
// counts anything: the pool, not the library's default, is in front of it.) Include it from the
// program's one source file: the replacement operators are defined here.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/physics/physics_memory.h"

inline std::atomic<uint64_t> gNew{0};     // calls of operator new
inline std::atomic<uint64_t> gBullet{0};  // the physics library's own allocator
// Told of each allocation as it is counted (true: the physics library's), for a program that
// records where they come from. The allocators are not inlined, so each call stack starts with
// the observer and the allocator entry.
inline void (*gOnAllocation)(bool lib) = nullptr;

[[gnu::noinline]] inline void* CountedBulletAlloc(size_t size) {
    gBullet.fetch_add(1, std::memory_order_relaxed);
    if (gOnAllocation) gOnAllocation(true);
    return std::malloc(size ? size : 1);
}
inline void CountedBulletFree(void* p) {
    std::free(p);
}
// Before main, so the pool's first block from the heap is counted too.
inline const bool kPhysicsHeapCounted =
    (engine::physics_memory::SetHeap(CountedBulletAlloc, CountedBulletFree), true);

[[gnu::noinline]] void* operator new(std::size_t size) {
    gNew.fetch_add(1, std::memory_order_relaxed);
    if (gOnAllocation) gOnAllocation(false);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The standard library's nothrow forms (std::stable_sort's buffer) must come from the same malloc,
// or a sanitizer build reports their delete as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gNew.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
