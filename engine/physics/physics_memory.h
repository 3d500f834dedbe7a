#pragma once
// Memory for the physics library: a recycling allocator behind its allocation hook, so a steady
// frame reuses the blocks of pairs, manifolds and bodies that came and went before instead of
// asking the heap each time. Blocks are kept in size classes with a free list each; a class keeps
// at most a bounded number of free blocks and hands the rest back to the heap. Thread-safe.
//
// Room reserved for a class is one slab, cut into blocks back to back, and a request takes the
// free slab block of lowest address before anything else: the library walks its bodies, shapes
// and proxies every step, and finds them on few pages, in creation order, instead of scattered
// over the heap by the order earlier blocks happened to come back in.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>

namespace engine::physics_memory {

using HeapAlloc = void* (*)(size_t size);
using HeapFree = void (*)(void* block);

struct Stats {
    uint64_t heapAllocs = 0;  // blocks asked of the heap
    uint64_t heapFrees = 0;   // blocks handed back to it
    uint64_t reused = 0;      // requests served from a free list
    size_t keptBytes = 0;     // in free lists now
};

class RecyclingPool {
  public:
    static constexpr size_t kLargestClass = 64 * 1024;  // larger blocks go straight to the heap
    static constexpr size_t kMaxAlign = 16;             // larger alignments, too
    // Free bytes a class keeps before it hands blocks back (at least kMinKept blocks).
    static constexpr size_t kKeptBytesPerClass = 1 << 20;
    static constexpr size_t kMinKept = 16;
    // What a class may reserve in slabs.
    static constexpr size_t kReservedBytesPerClass = 8 << 20;

    // The heap's functions; they may change while blocks are out, so any two must share one heap.
    explicit RecyclingPool(HeapAlloc alloc, HeapFree free);
    // Hands the free lists back, and each slab with none of its blocks out; blocks still out (and
    // their slabs) stay the caller's.
    ~RecyclingPool();
    RecyclingPool(const RecyclingPool&) = delete;
    RecyclingPool& operator=(const RecyclingPool&) = delete;

    void* Allocate(size_t size, size_t alignment);
    // A block straight from the heap, never kept (as the library's own default would get).
    void* AllocateDirect(size_t size, size_t alignment);
    void Free(void* p);
    // Gives the class of a request of this size slab room for at least `count` blocks in all
    // (free or out; no more than kReservedBytesPerClass), so the next requests need no heap.
    void Reserve(size_t size, size_t count);
    void SetHeap(HeapAlloc alloc, HeapFree free);
    Stats stats() const;
    // The room a request of this size gets (its class), or 0 when it goes straight to the heap.
    static size_t ClassSize(size_t size);

  private:
    // Reserved room: blocks of one class back to back, each behind its header; a set bit marks
    // a free block. Its bit words follow it in the same heap block.
    struct Slab {
        Slab* next = nullptr;  // the class's slab made before this one
        void* raw = nullptr;   // the heap's block
        char* first = nullptr;
        size_t stride = 0;
        size_t blocks = 0;
        size_t free = 0;
        size_t lowest = 0;  // no free block in the words before this one
        uint64_t* bits = nullptr;
    };
    struct FreeList {
        std::mutex lock;
        void* head = nullptr;
        size_t count = 0;
        Slab* slabs = nullptr;
        size_t slabFree = 0;    // free blocks in the slabs
        size_t slabBlocks = 0;  // blocks in the slabs
    };
    static constexpr int kClasses = 48;
    void* FromHeap(size_t size, size_t alignment, uint32_t cls);  // a new block, its header written
    static void* FromSlab(FreeList& list);                        // the lowest free slab block, or nullptr
    static void ToSlab(Slab& slab, void* p);

    FreeList lists_[kClasses];
    std::atomic<HeapAlloc> alloc_;
    std::atomic<HeapFree> free_;
    std::atomic<uint64_t> heapAllocs_{0}, heapFrees_{0}, reused_{0};
    std::atomic<size_t> keptBytes_{0};
};

// The pool behind the physics library's hook. It is installed before main runs, so every block
// the library frees came from it; it is never torn down, as the library's objects may outlive
// static destruction order.
RecyclingPool& Pool();
// Where the pool gets fresh memory and returns what it does not keep (malloc and free unless
// set): a program counting heap requests sets its counting functions here.
void SetHeap(HeapAlloc alloc, HeapFree free);
// Installs the pool as the library's allocator; later calls do nothing.
void Install();
// Fills the pool with room for the library's objects of this many bodies, and per body for
// `ours` blocks of each (size, count) the caller makes too; made once for the process: later
// worlds find it kept (or in use).
void ReserveForBodies(size_t bodies, std::span<const std::pair<size_t, size_t>> ours = {});

// While one is alive on a thread, the library's requests on that thread pass the pool by and go
// straight to the heap, as they would with the library's default allocator: a program that
// compares the engine's world with a bare one in the same process gives the bare one this.
// Freeing goes by the block, so a block may be freed inside or outside one.
class DirectToHeap {
  public:
    DirectToHeap();
    ~DirectToHeap();
    DirectToHeap(const DirectToHeap&) = delete;
    DirectToHeap& operator=(const DirectToHeap&) = delete;
};

}  // namespace engine::physics_memory
