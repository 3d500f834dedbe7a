// The callables tweens keep, and the reused blocks their records come from.
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/block_pool.h"
#include "engine/tween/callback.h"

using engine::Callback;

namespace {

int Twice(int x) {
    return 2 * x;
}

}  // namespace

TEST(TweenCallback, HoldsSmallAndLargeCapturesAndReleasesThemOnce) {
    auto token = std::make_shared<int>(5);
    {
        // A handle-sized capture is held in place; one past the room goes to the heap.
        Callback<int(int)> small = [token](int x) { return *token + x; };
        std::array<int, 32> big{};
        big[31] = 7;
        Callback<int(int)> large = [token, big](int x) { return *token + big[31] + x; };
        EXPECT_EQ(token.use_count(), 3);
        EXPECT_EQ(small(1), 6);
        EXPECT_EQ(large(1), 13);

        // Moving hands the callable over: the source is empty and nothing is copied.
        Callback<int(int)> moved = std::move(small);
        Callback<int(int)> movedLarge = std::move(large);
        EXPECT_FALSE(small);
        EXPECT_FALSE(large);
        EXPECT_EQ(token.use_count(), 3);
        EXPECT_EQ(moved(2), 7);
        EXPECT_EQ(movedLarge(2), 14);

        // Assigning over one ends what it held.
        moved = nullptr;
        EXPECT_EQ(token.use_count(), 2);
        movedLarge = Callback<int(int)>([](int x) { return x; });
        EXPECT_EQ(token.use_count(), 1);
        EXPECT_EQ(movedLarge(4), 4);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(TweenCallback, AnEmptyFunctionOrNullPointerStaysEmptyAndCallingEmptyThrows) {
    const std::function<void()> none;
    int (*nothing)(int) = nullptr;
    EXPECT_FALSE(Callback<void()>(none));
    EXPECT_FALSE(Callback<int(int)>(nothing));
    EXPECT_TRUE(Callback<int(int)>(&Twice));
    EXPECT_EQ(Callback<int(int)>(&Twice)(3), 6);
    EXPECT_THROW(Callback<void()>()(), std::bad_function_call);
    // A std::function that holds something is kept and called as it is.
    int calls = 0;
    const std::function<void()> some = [&calls] { ++calls; };
    Callback<void()> kept(some);
    kept();
    EXPECT_EQ(calls, 1);
}

TEST(BlockPool, AGivenBackBlockIsTheNextOfItsSizeAndNeverOneOfAnother) {
    void* a = engine::TakeBlock(40);
    void* b = engine::TakeBlock(40);
    ASSERT_NE(a, b);
    engine::GiveBackBlock(a, 40);
    // A larger size comes from blocks of its own: `a` has room for 40 bytes only.
    void* larger = engine::TakeBlock(300);
    EXPECT_NE(larger, a);
    EXPECT_EQ(engine::TakeBlock(33), a);  // the same size class
    // Larger than any class: the heap's, and back to it.
    void* huge = engine::TakeBlock(4096);
    ASSERT_NE(huge, nullptr);
    static_cast<char*>(huge)[4095] = 1;
    engine::GiveBackBlock(huge, 4096);
    for (void* p : {a, b}) engine::GiveBackBlock(p, 40);
    engine::GiveBackBlock(larger, 300);
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

// Under the address sanitizer a waiting block is poisoned past its link, so touching a record
// after it was given back is reported as it would be for the heap's.
TEST(BlockPool, AWaitingBlockIsPoisonedAndATakenOneIsNot) {
    auto* block = static_cast<char*>(engine::TakeBlock(64));
    EXPECT_EQ(__asan_region_is_poisoned(block, 64), nullptr);
    engine::GiveBackBlock(block, 64);
    EXPECT_NE(__asan_address_is_poisoned(block + 32), 0);
    EXPECT_EQ(engine::TakeBlock(64), block);
    EXPECT_EQ(__asan_region_is_poisoned(block, 64), nullptr);
    engine::GiveBackBlock(block, 64);
}
#endif
