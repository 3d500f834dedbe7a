#include "engine/core/block_pool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A waiting block is poisoned past its link, so a use after it was given back is still caught.
#define BLOCK_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BLOCK_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BLOCK_POOL_POISON(p, n) ((void)(p), (void)(n))
#define BLOCK_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {
namespace {

constexpr size_t kSizes[] = {32, 64, 128, 256, 512};
constexpr size_t kClasses = sizeof kSizes / sizeof kSizes[0];
// Blocks are cut from chunks of this many; each size starts with kFirstChunks of them, so the
// records of a demolition's worth of fragments are there before the first one is freed.
constexpr size_t kChunkBlocks = 64;
constexpr size_t kFirstChunks = 16;

int ClassOf(size_t bytes) {
    for (size_t i = 0; i < kClasses; ++i)
        if (bytes <= kSizes[i]) return static_cast<int>(i);
    return -1;
}

struct Spare {
    Spare* next;
};

void Poison(void* block, size_t size) {
    BLOCK_POOL_POISON(static_cast<unsigned char*>(block) + sizeof(Spare), size - sizeof(Spare));
}

// Shared by every thread, and never freed: blocks may come back during the program's exit.
struct Pool {
    std::mutex mutex;
    Spare* heads[kClasses] = {};
    std::vector<void*> chunks;  // kept so the memory stays reachable

    Pool() {
        chunks.reserve(64);
        for (size_t c = 0; c < kClasses; ++c)
            for (size_t i = 0; i < kFirstChunks; ++i) AddChunk(c);
    }
    void AddChunk(size_t c) {
        auto* chunk = static_cast<unsigned char*>(::operator new(kSizes[c] * kChunkBlocks));
        chunks.push_back(chunk);
        for (size_t i = kChunkBlocks; i-- > 0;) {
            heads[c] = ::new (chunk + i * kSizes[c]) Spare{heads[c]};
            Poison(heads[c], kSizes[c]);
        }
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void* TakeBlock(size_t bytes) {
    const int c = ClassOf(bytes);
    if (c < 0) return ::operator new(bytes);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.heads[c]) pool.AddChunk(static_cast<size_t>(c));
    Spare* s = pool.heads[c];
    pool.heads[c] = s->next;
    BLOCK_POOL_UNPOISON(s, kSizes[c]);
    return s;
}

void GiveBackBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    const int c = ClassOf(bytes);
    if (c < 0) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.heads[c] = ::new (block) Spare{pool.heads[c]};
    Poison(block, kSizes[c]);
}

}  // namespace engine
