#pragma once
// Small blocks kept for reuse: the records of routines and tweens, which come and go every few
// frames, are taken from here instead of the heap. Blocks are sorted into a few sizes, cut from
// larger chunks made ahead; a freed block waits for the next taker of its size. A block larger
// than the largest size goes to the heap.
#include <cstddef>
#include <memory>

namespace engine {

void* TakeBlock(size_t bytes);
void GiveBackBlock(void* block, size_t bytes) noexcept;

// For allocate_shared and the containers.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(TakeBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { GiveBackBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T, class... Args>
std::shared_ptr<T> MakeSharedBlock(Args&&... args) {
    return std::allocate_shared<T>(BlockAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace engine
