/*
 * Serves Bullet's allocations from one process-wide pool split into size classes, each under its
 * own lock. The hook hands a request to Allocate, which tries the class's slabs, then its list of
 * returned blocks, then the heap; inside a DirectToHeap scope it goes to the heap at once. Free
 * reads the header in front of the block to learn which of these it belongs to. Slabs come from
 * Reserve, which ReserveForBodies calls with totals worked out per class. The hook must be in
 * place before the library allocates, because Free relies on that header.
 */
#include "engine/physics/physics_memory.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAlignedAllocator.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// With AddressSanitizer on, pooled memory that is not handed out is marked off limits, so a stale
// pointer is caught although the heap still regards the block as live.
#define PHYSICS_MEMORY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PHYSICS_MEMORY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PHYSICS_MEMORY_POISON(p, n) ((void)(p), (void)(n))
#define PHYSICS_MEMORY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::physics_memory {

namespace {

// In front of every block handed out: its class (or kDirect) and where the heap's block starts.
struct Header {
    uint32_t cls;
    uint32_t magic;
    void* raw;
};
// Exactly kMaxAlign bytes, so a header in front of a 16-aligned block is itself aligned and blocks
// can sit back to back.
static_assert(sizeof(Header) == 16);
// Above every class index and without kSlabBit, so Free's slab test cannot match it.
constexpr uint32_t kDirect = 0xFFFFu;
constexpr uint32_t kSlabBit = 0x10000u;  // with the class: a slab block, whose raw is its Slab
constexpr uint32_t kMagic = 0x9E3779B9u;

// Classes: 16 to 256 bytes in steps of 16, then four a doubling up to the largest.
constexpr int kSmall = 16;

// Rounds up to the class that fits. 100 gives (115 / 16) - 1 = 6, which holds 112 bytes. 257 gives
// p = 8, step 64 and class 16, which holds 320; 321 moves on to class 17. Sizes must not exceed
// kLargestClass, or the index runs past lists_.
int ClassOf(size_t size) {
    if (size <= 256) return size == 0 ? 0 : int((size + 15) / 16) - 1;
    const int p = 63 - __builtin_clzll(uint64_t(size - 1));  // size in (2^p, 2^(p+1)]
    const size_t base = size_t(1) << p, step = base / 4;
    return kSmall + (p - 8) * 4 + int((size - base - 1) / step);
}

// The inverse of ClassOf: the largest size that maps to the class. Every result is a multiple of
// 16, which keeps slab blocks aligned.
size_t SizeOf(int cls) {
    if (cls < kSmall) return size_t(cls + 1) * 16;
    const int p = 8 + (cls - kSmall) / 4;
    const size_t base = size_t(1) << p;
    return base + size_t((cls - kSmall) % 4 + 1) * (base / 4);
}

// Small classes may keep many blocks, large ones few: 65536 of 16 bytes, but 16 of 64 KiB.
size_t KeepAtMost(int cls) {
    const size_t n = RecyclingPool::kKeptBytesPerClass / SizeOf(cls);
    return n < RecyclingPool::kMinKept ? RecyclingPool::kMinKept : n;
}

Header& HeaderOf(void* p) {
    return *reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header));
}

void* DefaultAlloc(size_t size) {
    return std::malloc(size);
}
void DefaultFree(void* p) {
    std::free(p);
}

}  // namespace

RecyclingPool::RecyclingPool(HeapAlloc alloc, HeapFree free) : alloc_(alloc), free_(free) {
    static_assert(kSmall + 4 * 8 == kClasses, "classes end at 64 KiB");
    assert(SizeOf(kClasses - 1) == kLargestClass);
}

RecyclingPool::~RecyclingPool() {
    for (FreeList& list : lists_) {
        while (void* p = list.head) {
            // A kept block stores the link to the next one in its own first bytes, so it has to be
            // read before the block is freed.
            list.head = *static_cast<void**>(p);
            free_.load()(HeaderOf(p).raw);
        }
        for (Slab* slab = list.slabs; slab;) {
            // The Slab record lives inside the heap block it describes, so the link is read before
            // that block goes.
            Slab* next = slab->next;
            if (slab->free == slab->blocks) {
                PHYSICS_MEMORY_UNPOISON(slab->first, slab->blocks * slab->stride);
                free_.load()(slab->raw);
            }
            slab = next;
        }
    }
}

// The caller holds the list's lock. Slabs are linked by ascending address, so the first with a
// free block has the lowest one.
void* RecyclingPool::FromSlab(FreeList& list) {
    for (Slab* slab = list.slabs; slab; slab = slab->next) {
        if (!slab->free) continue;
        // A free count above zero promises a set bit at or after this word, which is what ends the
        // scan below.
        size_t w = slab->lowest;
        while (!slab->bits[w]) ++w;
        slab->lowest = w;
        // Word 1 with its lowest set bit at 3 gives block 67; the next line clears just that bit.
        const size_t k = w * 64 + size_t(__builtin_ctzll(slab->bits[w]));
        slab->bits[w] &= slab->bits[w] - 1;
        --slab->free;
        --list.slabFree;
        return slab->first + k * slab->stride;
    }
    return nullptr;
}

// The caller holds the lock and raises the list's slabFree itself, whereas FromSlab lowers it on
// its own.
void RecyclingPool::ToSlab(Slab& slab, void* p) {
    const size_t k = size_t(static_cast<char*>(p) - slab.first) / slab.stride;
    assert(k < slab.blocks && slab.first + k * slab.stride == p);
    slab.bits[k / 64] |= uint64_t(1) << (k % 64);
    slab.lowest = std::min(slab.lowest, k / 64);
    ++slab.free;
}

size_t RecyclingPool::ClassSize(size_t size) {
    return size > kLargestClass ? 0 : SizeOf(ClassOf(size));
}

[[gnu::noinline]] void* RecyclingPool::FromHeap(size_t size, size_t alignment, uint32_t cls) {
    heapAllocs_.fetch_add(1, std::memory_order_relaxed);
    void* raw = alloc_.load(std::memory_order_relaxed)(size + sizeof(Header) + alignment - 1);
    if (!raw) return nullptr;
    // Leaves room for the header, then rounds up to the alignment, a power of two. With raw ending
    // in 0x08 and alignment 16, p ends in 0x20 and the header starts at 0x10, still inside the
    // block.
    const uintptr_t at =
        (reinterpret_cast<uintptr_t>(raw) + sizeof(Header) + alignment - 1) & ~(alignment - 1);
    void* p = reinterpret_cast<void*>(at);
    HeaderOf(p) = Header{cls, kMagic, raw};
    return p;
}

void* RecyclingPool::AllocateDirect(size_t size, size_t alignment) {
    return FromHeap(size, std::max(alignment, alignof(void*)), kDirect);
}

[[gnu::noinline]] void* RecyclingPool::Allocate(size_t size, size_t alignment) {
    if (alignment < alignof(void*)) alignment = alignof(void*);
    if (size > kLargestClass || alignment > kMaxAlign) return FromHeap(size, alignment, kDirect);
    const int cls = ClassOf(size);
    FreeList& list = lists_[cls];
    // Held only while the list changes; counters, poisoning and the heap call come after the
    // unlock.
    std::unique_lock guard(list.lock);
    if (list.slabFree) {
        void* p = FromSlab(list);
        guard.unlock();
        reused_.fetch_add(1, std::memory_order_relaxed);
        // Only the requested bytes are opened, so running into the rest of the class's room is
        // still caught.
        PHYSICS_MEMORY_UNPOISON(p, size);
        return p;
    }
    if (void* p = list.head) {
        list.head = *static_cast<void**>(p);
        --list.count;
        keptBytes_.fetch_sub(SizeOf(cls), std::memory_order_relaxed);
        guard.unlock();
        reused_.fetch_add(1, std::memory_order_relaxed);
        PHYSICS_MEMORY_UNPOISON(p, size);
        return p;
    }
    guard.unlock();
    // Asks for the full class size and largest pooled alignment, so the block can later serve any
    // request of its class.
    void* p = FromHeap(SizeOf(cls), kMaxAlign, uint32_t(cls));
    // The class's tail past the request is off limits until the block is handed out again.
    if (p) PHYSICS_MEMORY_POISON(static_cast<char*>(p) + size, SizeOf(cls) - size);
    return p;
}

void RecyclingPool::Free(void* p) {
    if (!p) return;
    // Copied out, since the block may be back at the heap or with another thread before the
    // function ends.
    const Header h = HeaderOf(p);
    assert(h.magic == kMagic && "a block the pool did not hand out");
    if (h.cls & kSlabBit) {
        FreeList& list = lists_[h.cls & ~kSlabBit];
        Slab& slab = *static_cast<Slab*>(h.raw);
        // Done before the bit is set: afterwards another thread may take the block, and poisoning
        // would then hit its memory. The length stops short of the next block's header.
        PHYSICS_MEMORY_POISON(p, slab.stride - sizeof(Header));
        std::lock_guard guard(list.lock);
        ToSlab(slab, p);
        ++list.slabFree;
        return;
    }
    if (h.cls != kDirect) {
        const size_t room = SizeOf(int(h.cls));
        FreeList& list = lists_[h.cls];
        std::unique_lock guard(list.lock);
        if (list.count < KeepAtMost(int(h.cls))) {
            // The tail past the last request may still be poisoned, and the link is about to be
            // written.
            PHYSICS_MEMORY_UNPOISON(p, room);
            *static_cast<void**>(p) = list.head;
            list.head = p;
            ++list.count;
            keptBytes_.fetch_add(room, std::memory_order_relaxed);
            // All but the link, which the leak checker must see to find the rest of the list.
            PHYSICS_MEMORY_POISON(static_cast<char*>(p) + sizeof(void*), room - sizeof(void*));
            return;
        }
        guard.unlock();
        // The class is full, so the block goes back to the heap, which must get it without
        // poisoned bytes.
        PHYSICS_MEMORY_UNPOISON(p, room);
    }
    heapFrees_.fetch_add(1, std::memory_order_relaxed);
    free_.load(std::memory_order_relaxed)(h.raw);
}

void RecyclingPool::Reserve(size_t size, size_t count) {
    if (size > kLargestClass) return;
    const int cls = ClassOf(size);
    const size_t room = SizeOf(cls);
    // Caps the total by bytes: 64 KiB blocks stop at 128.
    count = std::min(count, std::max<size_t>(1, kReservedBytesPerClass / room));
    FreeList& list = lists_[cls];
    std::lock_guard guard(list.lock);
    // The count is a total, not an addition: asking for 100 and then 150 adds a second slab of 50.
    // Blocks on the free list do not count.
    if (list.slabBlocks >= count) return;
    const size_t blocks = count - list.slabBlocks;
    const size_t words = (blocks + 63) / 64;
    const size_t stride = room + sizeof(Header);
    // The heap block holds the Slab, its bit words, padding up to 16, then the blocks with their
    // headers.
    const size_t front = sizeof(Slab) + words * sizeof(uint64_t);
    heapAllocs_.fetch_add(1, std::memory_order_relaxed);
    void* raw = alloc_.load(std::memory_order_relaxed)(front + kMaxAlign - 1 + blocks * stride);
    // Without a slab nothing is lost but the room: requests of this class go on to the free list
    // or the heap.
    if (!raw) return;
    auto* slab = ::new (raw) Slab;
    slab->raw = raw;
    slab->bits = reinterpret_cast<uint64_t*>(static_cast<char*>(raw) + sizeof(Slab));
    const uintptr_t base = (reinterpret_cast<uintptr_t>(raw) + front + kMaxAlign - 1) & ~(kMaxAlign - 1);
    slab->first = reinterpret_cast<char*>(base) + sizeof(Header);
    slab->stride = stride;
    slab->blocks = blocks;
    slab->free = blocks;
    // The last word gets bits only for blocks that exist: with 100 blocks, word 0 is full and word
    // 1 has its low 36 bits set.
    for (size_t w = 0; w < words; ++w)
        slab->bits[w] = (w + 1) * 64 <= blocks ? ~uint64_t(0) : (uint64_t(1) << (blocks % 64)) - 1;
    for (size_t k = 0; k < blocks; ++k) {
        char* p = slab->first + k * stride;
        // For slab blocks raw is the Slab, not a heap pointer; Free goes through it to set the
        // bit.
        HeaderOf(p) = Header{uint32_t(cls) | kSlabBit, kMagic, slab};
        PHYSICS_MEMORY_POISON(p, room);
    }
    // In address order, so the lowest free block of the class is in the first slab that has one.
    Slab** at = &list.slabs;
    while (*at && (*at)->first < slab->first) at = &(*at)->next;
    // The link follows address, not age: next is the slab that starts higher up.
    slab->next = *at;
    *at = slab;
    list.slabBlocks += blocks;
    list.slabFree += blocks;
}

void RecyclingPool::SetHeap(HeapAlloc alloc, HeapFree free) {
    // Null selects the malloc and free wrappers.
    alloc_.store(alloc ? alloc : DefaultAlloc);
    free_.store(free ? free : DefaultFree);
}

// The counters are read one after another, so values taken while other threads allocate may not
// match each other.
Stats RecyclingPool::stats() const {
    return {heapAllocs_.load(), heapFrees_.load(), reused_.load(), keptBytes_.load()};
}

namespace {

// A count rather than a flag, so scopes can nest; being per thread, a scope must end on the thread
// it began on.
thread_local int tDirect = 0;  // DirectToHeap scopes alive on this thread

void* HookAlloc(size_t size, int alignment) {
    const size_t a = size_t(alignment > 0 ? alignment : 16);
    return tDirect ? Pool().AllocateDirect(size, a) : Pool().Allocate(size, a);
}
// Needs no look at tDirect, because the header tells where the block came from.
void HookFree(void* p) {
    Pool().Free(p);
}

// Installed before main: the library must free through the pool only blocks that came from it.
const bool kInstalledEarly = (Install(), true);

}  // namespace

RecyclingPool& Pool() {
    // Never destroyed: the library may free blocks during static destruction.
    alignas(RecyclingPool) static unsigned char room[sizeof(RecyclingPool)];
    // Built in static storage on first use, which lets the early Install and other static
    // initializers call it in any order.
    static RecyclingPool* pool = new (room) RecyclingPool(DefaultAlloc, DefaultFree);
    return *pool;
}

void SetHeap(HeapAlloc alloc, HeapFree free) {
    Pool().SetHeap(alloc, free);
}

DirectToHeap::DirectToHeap() {
    ++tDirect;
}
DirectToHeap::~DirectToHeap() {
    --tDirect;
}

void ReserveForBodies(size_t bodies, std::span<const std::pair<size_t, size_t>> ours) {
    // What a body with a few solids takes: the body, its compound and the compound's list of
    // children as it grows, a shape a solid, the broadphase's proxy and its tree's nodes (two a
    // leaf). Requests of one class share its room, so the counts add up by class.
    const std::pair<size_t, size_t> each[] = {{sizeof(btRigidBody), 1},
                                              {sizeof(btCompoundShape), 1},
                                              {sizeof(btCollisionObject), 1},
                                              {sizeof(btDbvtProxy), 1},
                                              {sizeof(btDbvtNode), 2},
                                              {sizeof(btBoxShape), 1},
                                              {sizeof(btSphereShape), 1},
                                              {sizeof(btCapsuleShape), 1},
                                              {sizeof(btConvexHullShape), 1},
                                              {sizeof(btCompoundShapeChild), 1},
                                              {2 * sizeof(btCompoundShapeChild), 1},
                                              {4 * sizeof(btCompoundShapeChild), 1}};
    constexpr size_t kMostOfOurs = 8;
    std::pair<size_t, size_t> byClass[std::size(each) + kMostOfOurs] = {};
    size_t classes = 0;
    // Sums the counts by class first, since Reserve takes totals: two kinds of object sharing a
    // class need 4096 blocks for 2048 bodies, and separate calls would leave only 2048.
    const auto add = [&](size_t size, size_t n) {
        const size_t room = RecyclingPool::ClassSize(size);
        // Sizes above the largest class bypass the pool, so there is nothing to reserve.
        if (room == 0) return;
        size_t k = 0;
        while (k < classes && byClass[k].first != room) ++k;
        if (k == classes) byClass[classes++] = {room, 0};
        byClass[k].second += n * bodies;
    };
    for (const auto& [size, n] : each) add(size, n);
    assert(ours.size() <= kMostOfOurs);
    // The table has room for eight entries of the caller's; with asserts off, further ones are
    // ignored.
    for (const auto& [size, n] : ours.first(std::min(ours.size(), kMostOfOurs))) add(size, n);
    for (size_t k = 0; k < classes; ++k) Pool().Reserve(byClass[k].first, byClass[k].second);
    // A hull's points, as its list doubles while they are added: a few lists of each size.
    for (size_t points = 8; points <= 128; points *= 2)
        Pool().Reserve(points * sizeof(btVector3), bodies / 8);
}

void Install() {
    // A function-local static, so the hook is set once even if several threads call this together.
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(HookAlloc, HookFree);
        return true;
    }();
    (void)installed;
    (void)kInstalledEarly;
}

}  // namespace engine::physics_memory
