// The physics library's recycling allocator: blocks come back for requests of their class, stay
// bounded, keep their alignment and contents, reserved room is handed out lowest address first,
// and the library itself goes through it (or past it, inside a DirectToHeap scope).
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/physics/physics_memory.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::physics_memory::RecyclingPool;

// A heap that counts the blocks it has out, so a test sees what the pool asked and gave back.
std::atomic<int64_t> gOut{0};
std::atomic<int64_t> gAsked{0};
void* CountingAlloc(size_t size) {
    ++gOut;
    ++gAsked;
    return std::malloc(size);
}
void CountingFree(void* p) {
    --gOut;
    std::free(p);
}

class PhysicsMemory : public testing::Test {
  protected:
    void SetUp() override {
        gOut = 0;
        gAsked = 0;
    }
};

bool Aligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

TEST_F(PhysicsMemory, ClassesHoldTheRequestWithLittleWaste) {
    size_t last = 0;
    for (size_t size = 1; size <= RecyclingPool::kLargestClass; ++size) {
        const size_t room = RecyclingPool::ClassSize(size);
        ASSERT_GE(room, size) << size;
        ASSERT_LE(room, std::max(size + 15, size + size / 4)) << size;
        ASSERT_GE(room, last) << size;  // a larger request never gets a smaller class
        last = room;
    }
    EXPECT_EQ(RecyclingPool::ClassSize(RecyclingPool::kLargestClass + 1), 0u);
}

struct Request {
    size_t size;
    size_t alignment;
    bool recycled;  // a freed block serves the next request of its class
};

class PoolRequests : public PhysicsMemory, public testing::WithParamInterface<Request> {};

TEST_P(PoolRequests, AlignedWritableAndRecycledByClass) {
    const Request r = GetParam();
    RecyclingPool pool(CountingAlloc, CountingFree);
    void* a = pool.Allocate(r.size, r.alignment);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Aligned(a, r.alignment));
    std::memset(a, 0xAB, r.size);
    pool.Free(a);
    const int64_t asked = gAsked;
    void* b = pool.Allocate(r.size, r.alignment);
    EXPECT_TRUE(Aligned(b, r.alignment));
    std::memset(b, 0xCD, r.size);
    if (r.recycled) {
        EXPECT_EQ(b, a);
        EXPECT_EQ(gAsked, asked) << "the heap was asked again";
        EXPECT_EQ(gOut, 1);
    } else {
        EXPECT_EQ(gAsked, asked + 1);
    }
    pool.Free(b);
    EXPECT_EQ(gOut, r.recycled ? 1 : 0) << "a direct block goes straight back to the heap";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolRequests,
                         testing::Values(Request{1, 16, true}, Request{24, 8, true}, Request{200, 16, true},
                                         Request{257, 16, true}, Request{5000, 16, true},
                                         Request{RecyclingPool::kLargestClass, 16, true},
                                         Request{RecyclingPool::kLargestClass + 1, 16, false},
                                         Request{100, 64, false}));

TEST_F(PhysicsMemory, ARequestOfTheSameClassReusesTheBlock) {
    RecyclingPool pool(CountingAlloc, CountingFree);
    void* a = pool.Allocate(100, 16);  // class 112
    pool.Free(a);
    void* again = pool.Allocate(110, 16);
    EXPECT_EQ(again, a);
    void* other = pool.Allocate(120, 16);  // the next class: a block of its own
    EXPECT_NE(other, a);
    EXPECT_EQ(gAsked, 2);
    EXPECT_EQ(pool.stats().reused, 1u);
    pool.Free(again);
    pool.Free(other);
}

TEST_F(PhysicsMemory, KeepsABoundedNumberAndReturnsTheRest) {
    RecyclingPool pool(CountingAlloc, CountingFree);
    const size_t size = RecyclingPool::kLargestClass;
    const size_t keep = std::max(RecyclingPool::kMinKept, RecyclingPool::kKeptBytesPerClass / size);
    const size_t extra = 5;
    std::vector<void*> blocks;
    for (size_t i = 0; i < keep + extra; ++i) blocks.push_back(pool.Allocate(size, 16));
    for (void* p : blocks) pool.Free(p);
    EXPECT_EQ(pool.stats().heapFrees, extra);
    EXPECT_EQ(pool.stats().keptBytes, keep * size);
    EXPECT_EQ(gOut, int64_t(keep));
}

TEST_F(PhysicsMemory, ReservedRoomIsOneSlabHandedOutLowestFirst) {
    RecyclingPool pool(CountingAlloc, CountingFree);
    pool.Reserve(700, 40);
    pool.Reserve(710, 30);  // the same class, already room for 30
    EXPECT_EQ(gAsked, 1) << "reserved room is one block of the heap";
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(pool.Allocate(690 + size_t(i % 3), 16));
    EXPECT_EQ(gAsked, 1) << "a reserved request went to the heap";
    for (size_t i = 1; i < blocks.size(); ++i) {
        ASSERT_GT(blocks[i], blocks[i - 1]) << "handed out in address order";
        ASSERT_GE(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]),
                  std::ptrdiff_t(RecyclingPool::ClassSize(700)));
        ASSERT_TRUE(Aligned(blocks[i], 16));
    }
    void* beyond = pool.Allocate(700, 16);
    EXPECT_EQ(gAsked, 2);
    // Freed in any order, the lowest free block of the slab comes back first, before a free
    // block from the heap.
    std::memset(blocks[20], 0x5A, 690);  // what it asked for
    for (void* p : {beyond, blocks[20], blocks[5]}) pool.Free(p);
    EXPECT_EQ(pool.Allocate(700, 16), blocks[5]);
    void* again = pool.Allocate(700, 16);
    EXPECT_EQ(again, blocks[20]);
    std::memset(again, 0xA5, 700);  // the whole request is writable again
    EXPECT_EQ(pool.Allocate(700, 16), beyond);
    EXPECT_EQ(gAsked, 2);
    for (void* p : blocks) pool.Free(p);
    pool.Free(beyond);
}

TEST_F(PhysicsMemory, ReservedRoomIsBoundedByClass) {
    RecyclingPool pool(CountingAlloc, CountingFree);
    const size_t size = RecyclingPool::kLargestClass;
    const size_t most = RecyclingPool::kReservedBytesPerClass / size;
    pool.Reserve(size, 100000);
    std::vector<void*> blocks;
    for (size_t i = 0; i < most; ++i) blocks.push_back(pool.Allocate(size, 16));
    EXPECT_EQ(gAsked, 1);
    blocks.push_back(pool.Allocate(size, 16));
    EXPECT_EQ(gAsked, 2) << "more was reserved than the class may hold";
    for (void* p : blocks) pool.Free(p);
}

TEST_F(PhysicsMemory, TearingDownHandsTheFreeListsBack) {
    {
        RecyclingPool pool(CountingAlloc, CountingFree);
        pool.Reserve(300, 10);
        pool.Reserve(2000, 3);
        std::vector<void*> blocks;
        for (size_t size : {8, 64, 300, 4096, 70000}) blocks.push_back(pool.Allocate(size, 16));
        for (void* p : blocks) pool.Free(p);
        EXPECT_GT(gOut, 0);
    }
    EXPECT_EQ(gOut, 0);
}

TEST_F(PhysicsMemory, ThreadsNeverShareABlock) {
    RecyclingPool pool(CountingAlloc, CountingFree);
    // Slab room for some classes, so threads share slabs as well as free lists.
    for (size_t size : {48, 400, 1000, 2500}) pool.Reserve(size, 64);
    std::atomic<int> faults{0};
    auto work = [&](int seed) {
        std::vector<std::pair<unsigned char*, size_t>> held;
        for (int i = 0; i < 20000; ++i) {
            const size_t size = 16 + size_t((i * 7919 + seed * 104729) % 3000);
            auto* p = static_cast<unsigned char*>(pool.Allocate(size, 16));
            std::memset(p, seed, size);
            held.emplace_back(p, size);
            if (held.size() > 32 || i % 3 == 0) {
                auto [q, n] = held[size_t(i) % held.size()];
                held.erase(held.begin() + std::ptrdiff_t(size_t(i) % held.size()));
                for (size_t k = 0; k < n; ++k)
                    if (q[k] != static_cast<unsigned char>(seed)) {
                        ++faults;
                        break;
                    }
                pool.Free(q);
            }
        }
        for (auto [q, n] : held) pool.Free(q);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(faults, 0) << "a block was handed to two holders at once";
    const auto s = pool.stats();
    EXPECT_GT(s.reused, 0u);
    EXPECT_EQ(int64_t(s.heapAllocs) - int64_t(s.heapFrees), gOut.load());
}

// The library's blocks come from the pool: pairs, manifolds and bodies made again reuse the memory
// of the last time.
TEST(PhysicsMemoryHook, ASceneMadeAgainReusesItsMemory) {
    auto scene = [](Engine& e) {
        std::vector<Object*> made;
        made.push_back(&Box(e, "ground", {0, -0.5f, 0}, {20, 1, 20}));
        for (int i = 0; i < 6; ++i) {
            Object& o = Box(e, "crate", {float(i % 3) * 0.9f, 1.0f + float(i) * 0.8f, 0}, {1, 1, 1});
            Object& part = e.CreateObject("part", &o);
            part.transform().localPosition = {0.3f, 0.4f, 0};
            part.AddComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
            Body(o, false);
            made.push_back(&o);
        }
        Steps(e, 90);
        for (Object* o : made) e.Destroy(*o);
        e.RunFrame();  // frees what was destroyed
    };
    Engine e;
    scene(e);
    const uint64_t first = engine::physics_memory::Pool().stats().heapAllocs;
    scene(e);
    const uint64_t second = engine::physics_memory::Pool().stats().heapAllocs;
    scene(e);
    const uint64_t third = engine::physics_memory::Pool().stats().heapAllocs;
    // The second time may still grow a list the first left just short; after that, nothing.
    EXPECT_LT(second - first, first / 10);
    EXPECT_EQ(third, second);
}

// Inside a DirectToHeap scope the library's blocks pass the pool by (a bare world compared with
// the engine's gets the library's default); outside, the same requests are served from the pool.
TEST(PhysicsMemoryHook, ADirectScopeGoesPastThePool) {
    auto make = [] {
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        for (int i = 0; i < 8; ++i) shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        return shapes;
    };
    const auto s0 = engine::physics_memory::Pool().stats();
    {
        const engine::physics_memory::DirectToHeap direct;
        auto shapes = make();
        const auto inside = engine::physics_memory::Pool().stats();
        EXPECT_EQ(inside.reused, s0.reused) << "a block came from the pool inside the scope";
        EXPECT_EQ(inside.heapAllocs, s0.heapAllocs + shapes.size());
    }
    const auto s1 = engine::physics_memory::Pool().stats();
    EXPECT_EQ(s1.heapFrees, s0.heapFrees + 9) << "a direct block was kept instead of handed back";
    EXPECT_EQ(s1.keptBytes, s0.keptBytes);
    // Freed outside a scope, a block made inside one still goes back to the heap.
    std::unique_ptr<btCollisionShape> late;
    {
        const engine::physics_memory::DirectToHeap direct;
        late = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    }
    late.reset();
    EXPECT_EQ(engine::physics_memory::Pool().stats().heapFrees, s1.heapFrees + 1);
    make();  // outside a scope: their blocks stay in the pool for the next requests
    const uint64_t reused = engine::physics_memory::Pool().stats().reused;
    auto pooled = make();
    EXPECT_EQ(engine::physics_memory::Pool().stats().reused, reused + pooled.size());
}

}  // namespace
}  // namespace physics_test
