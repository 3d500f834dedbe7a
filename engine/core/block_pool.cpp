#include "engine/core/block_pool.h"

#include <new>

namespace engine {
namespace {

constexpr size_t kSizes[] = {32, 64, 128, 256, 512};
constexpr size_t kClasses = sizeof kSizes / sizeof kSizes[0];

int ClassOf(size_t bytes) {
    for (size_t i = 0; i < kClasses; ++i)
        if (bytes <= kSizes[i]) return static_cast<int>(i);
    return -1;
}

struct Spare {
    Spare* next;
};

struct Spares {
    Spare* heads[kClasses] = {};
    ~Spares();
};

// Set once the thread's spares are gone (at its exit): blocks freed later go to the heap.
thread_local bool tGone = false;
thread_local Spares tSpares;

Spares::~Spares() {
    tGone = true;
    for (Spare*& head : heads)
        while (head) {
            Spare* next = head->next;
            ::operator delete(head);
            head = next;
        }
}

}  // namespace

void* TakeBlock(size_t bytes) {
    const int c = ClassOf(bytes);
    if (c < 0) return ::operator new(bytes);
    if (!tGone) {
        Spare*& head = tSpares.heads[c];
        if (Spare* s = head) {
            head = s->next;
            return s;
        }
    }
    return ::operator new(kSizes[c]);
}

void GiveBackBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    const int c = ClassOf(bytes);
    if (c < 0 || tGone) {
        ::operator delete(block);
        return;
    }
    tSpares.heads[c] = ::new (block) Spare{tSpares.heads[c]};
}

}  // namespace engine
