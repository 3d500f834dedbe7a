/*
 * Pins down how a clip makes its samples: a deferred clip is given a rate, a frame count and a
 * maker, answers its length from the first two, and runs the maker on the first read. Copies and
 * threads share that one making. The maker's calls are counted through captured references, so
 * each counter is declared before its clip.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/media/audio_clip.h"

namespace {

using engine::AudioClip;

TEST(AudioClip, ADeferredClipKnowsItsLengthAndMakesItsSamplesOnceOnFirstRead) {
    int makes = 0;
    // 50 frames at 100 a second give the 0.5 seconds checked below, without a call to the maker.
    const AudioClip clip(100, 50, [&makes] {
        ++makes;
        return std::vector<float>(50, 0.5f);
    });
    EXPECT_FALSE(clip.made());
    EXPECT_EQ(clip.frames(), 50u);
    EXPECT_DOUBLE_EQ(clip.length(), 0.5);
    EXPECT_EQ(makes, 0) << "asking the length makes nothing";

    // Copied before the first read, so the copy proves that a making started through one clip also
    // fills the other.
    const AudioClip copy = clip;
    EXPECT_EQ(clip.samples(), std::vector<float>(50, 0.5f));
    EXPECT_TRUE(clip.made());
    EXPECT_TRUE(copy.made()) << "a copy shares the samples";
    EXPECT_EQ(copy.samples().data(), clip.samples().data());
    EXPECT_EQ(makes, 1);
}

TEST(AudioClip, ReadyAndEmptyClipsAreMadeFromTheStart) {
    const AudioClip ready(1000, std::vector<float>(250, 0.1f));
    EXPECT_TRUE(ready.made());
    EXPECT_DOUBLE_EQ(ready.length(), 0.25);
    EXPECT_EQ(ready.samples().size(), 250u);

    const AudioClip empty;
    EXPECT_TRUE(empty.made());
    EXPECT_EQ(empty.length(), 0.0);
    EXPECT_TRUE(empty.samples().empty());

    // Ten samples but a rate of 0: the length is answered as 0, not as the result of a division by
    // zero.
    const AudioClip badRate(0, std::vector<float>(10, 0.1f));
    EXPECT_EQ(badRate.length(), 0.0);
}

// The length was known, and used, before the samples existed; a maker that disagrees with it
// is held to it.
TEST(AudioClip, AMakerGivingAnotherCountIsHeldToTheLengthAlreadyKnown) {
    struct Case {
        const char* what;
        size_t given;
    };
    for (const Case c : {Case{"short: padded with silence", 30}, Case{"long: cut", 80}}) {
        SCOPED_TRACE(c.what);
        const AudioClip clip(100, 50, [n = c.given] { return std::vector<float>(n, 0.5f); });
        const std::vector<float>& s = clip.samples();
        ASSERT_EQ(s.size(), 50u);
        EXPECT_DOUBLE_EQ(clip.length(), 0.5);
        // With 30 samples given, frames 0 to 29 hold 0.5 and 30 to 49 are silent; with 80 given,
        // all 50 hold 0.5.
        for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], i < c.given ? 0.5f : 0.0f) << i;
    }
}

TEST(AudioClip, AMakerThatFailsIsTriedAgainOnTheNextRead) {
    int makes = 0;
    const AudioClip clip(100, 4, [&makes] {
        // Only the first call throws. The failed read must leave the clip unmade, so the next one
        // calls the maker again and the count reaches 2.
        if (++makes == 1) throw std::runtime_error("out of memory");
        return std::vector<float>(4, 0.25f);
    });
    EXPECT_THROW(clip.samples(), std::runtime_error);
    EXPECT_FALSE(clip.made());
    EXPECT_EQ(clip.samples(), std::vector<float>(4, 0.25f));
    EXPECT_EQ(makes, 2);
}

// Readers racing to the first read get one making and the same samples.
TEST(AudioClip, ReadersOnSeveralThreadsShareOneMaking) {
    std::atomic<int> makes{0};
    const AudioClip clip(100, 1000, [&makes] {
        ++makes;
        std::vector<float> s(1000);
        // A rising ramp, so that a reader handed a half-filled buffer would find the wrong value
        // in the last frame.
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 1000.0f;
        return s;
    });
    std::atomic<bool> go{false};
    // One slot for each reader, sized before the threads start, so they write without a lock and
    // the vector never moves. A slot left null means that reader saw bad samples.
    std::vector<const float*> seen(8, nullptr);
    std::vector<std::thread> readers;
    for (size_t t = 0; t < seen.size(); ++t)
        readers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            const std::vector<float>& s = clip.samples();
            if (s.size() == 1000 && s[999] == 0.999f) seen[t] = s.data();
        });
    // Readers spin until this is set, so that their first reads fall as close together as
    // possible.
    go = true;
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(makes, 1);
    for (const float* p : seen)
        EXPECT_EQ(p, clip.samples().data()) << "a reader saw missing or other samples";
}

}  // namespace
