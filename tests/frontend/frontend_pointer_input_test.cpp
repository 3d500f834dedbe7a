/*
 * Checks how pointer events and keys become the engine's per-frame input. Presses, moves and
 * releases gather in a PointerInput until a poll hands them over as swipe units and key letters,
 * which empties it for the next frame. The last test drives the same object through
 * engine::TouchInput, where each Latch takes one such frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/pointer_input.h"

namespace {

using frontend::PointerInput;

engine::InputFrame Take(PointerInput& input) {
    engine::InputFrame f;
    input.Poll(f);
    return f;
}

TEST(FrontendPointerInput, SwipeUnitsFollowTheShareOfTheScreen) {
    struct Case {
        glm::vec2 pixels;
        glm::ivec2 window;
        glm::vec2 units;
    };
    // In these cases a unit is 1/72 of the window height: 10 pixels at 720, 20 at 1440 and 5 at
    // 360.
    const Case cases[] = {
        {{100, 0}, {1280, 720}, {10, 0}},
        {{0, 100}, {1280, 720}, {0, -10}},      // screen y runs down, swipe y up
        {{200, -200}, {2560, 1440}, {10, 10}},  // twice the pixels on a twice-as-high window
        {{50, 0}, {640, 360}, {10, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec2 u = frontend::SwipeUnits(c.pixels, c.window);
        EXPECT_FLOAT_EQ(u.x, c.units.x) << c.window.x << "x" << c.window.y;
        EXPECT_FLOAT_EQ(u.y, c.units.y) << c.window.x << "x" << c.window.y;
    }
    // A minimised window (no height) gives finite deltas, not a division by zero.
    const glm::vec2 u = frontend::SwipeUnits({10, 10}, {0, 0});
    EXPECT_TRUE(std::isfinite(u.x) && std::isfinite(u.y));
}

TEST(FrontendPointerInput, DragsAddUpUntilTheFrameTakesThem) {
    PointerInput input;
    input.SetWindowSize({1280, 720});
    input.PointerMove({500, 500});  // moving without a press does nothing
    input.PointerDown({100, 100});
    input.PointerMove({130, 100});
    input.PointerMove({150, 80});
    engine::InputFrame f = Take(input);
    // The drag runs from (100, 100) to (150, 80): 50 pixels right make 5 units and 20 pixels up
    // make 2. The unpressed move to (500, 500) must not serve as a starting point.
    EXPECT_FLOAT_EQ(f.mouseX, 5.0f);
    EXPECT_FLOAT_EQ(f.mouseY, 2.0f);
    EXPECT_TRUE(f.keysDown.empty());
    // The next frame starts from nothing; the release of a drag is no tap.
    input.PointerUp({150, 80});
    f = Take(input);
    EXPECT_FLOAT_EQ(f.mouseX, 0.0f);
    EXPECT_FLOAT_EQ(f.mouseY, 0.0f);
    EXPECT_TRUE(f.keysDown.empty());
}

TEST(FrontendPointerInput, TapsRaiseDUnlessAControlTakesThem) {
    PointerInput input;
    bool controlThere = false;
    std::vector<glm::vec2> offered;
    // Returning true means a control took the tap, so no 'D' is raised. The flag is captured by
    // reference, which lets the test change the answer later.
    input.SetTapHandler([&](glm::vec2 p) {
        offered.push_back(p);
        return controlThere;
    });
    input.PointerDown({300, 200});
    input.PointerMove({303, 202});  // a small wobble is still a tap
    input.PointerUp({303, 202});
    EXPECT_EQ(Take(input).keysDown, (std::set<char>{'D'}));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], glm::vec2(303, 202));

    controlThere = true;
    input.PointerDown({10, 10});
    input.PointerUp({10, 10});
    EXPECT_TRUE(Take(input).keysDown.empty());
    EXPECT_EQ(offered.size(), 2u);

    // A drag past the slop is offered to nobody.
    input.PointerDown({10, 10});
    // No move comes in between, so the release position alone has to show that the pointer went
    // too far for a tap.
    input.PointerUp({10 + frontend::kTapSlop + 1, 10});
    EXPECT_TRUE(Take(input).keysDown.empty());
    EXPECT_EQ(offered.size(), 2u);
}

TEST(FrontendPointerInput, TheAimSensitivityScalesDragsButNotWhatCountsAsATap) {
    PointerInput input;
    input.SetWindowSize({1280, 720});
    input.SetSensitivity(2.5f);
    input.PointerDown({100, 100});
    input.PointerMove({120, 90});
    engine::InputFrame f = Take(input);
    // 20 pixels right are 2 units, times 2.5 gives 5; 10 pixels up are 1 unit, giving 2.5.
    EXPECT_FLOAT_EQ(f.mouseX, 5.0f);
    EXPECT_FLOAT_EQ(f.mouseY, 2.5f);
    input.PointerUp({120, 90});

    // The same wobble is a tap at any sensitivity.
    input.SetSensitivity(4.0f);
    input.PointerDown({300, 200});
    input.PointerUp({303, 202});
    EXPECT_EQ(Take(input).keysDown, (std::set<char>{'D'}));
}

TEST(FrontendPointerInput, WhatIsDiscardedNeverReachesAFrame) {
    PointerInput input;
    input.PointerDown({0, 0});
    input.PointerMove({50, 0});
    input.PointerUp({50, 0});
    input.PointerDown({5, 5});
    input.PointerUp({5, 5});
    input.Key('d');
    // A drag, a tap and a typed key are all pending here, and one call has to drop all three.
    input.Discard();
    const engine::InputFrame f = Take(input);
    EXPECT_FLOAT_EQ(f.mouseX, 0.0f);
    EXPECT_TRUE(f.keysDown.empty());
}

TEST(FrontendPointerInput, OnlyDAndRKeysReachTheGame) {
    PointerInput input;
    for (char k : std::string("dRxq1 ")) input.Key(k);
    // Lower-case 'd' arrives as 'D', and the four other characters are dropped.
    EXPECT_EQ(Take(input).keysDown, (std::set<char>{'D', 'R'}));
    EXPECT_TRUE(Take(input).keysDown.empty());
}

TEST(FrontendPointerInput, FeedsTheEnginesTouchInput) {
    PointerInput input;
    engine::TouchInput touch;
    touch.SetDriver(&input);
    input.PointerDown({0, 0});
    input.PointerMove({-20, 0});
    input.Key('r');
    touch.Latch();
    // No window size was set, so the default has to give 10 pixels a unit for -20 to read as -2.
    EXPECT_FLOAT_EQ(touch.GetAxis("Mouse X"), -2.0f);
    EXPECT_TRUE(touch.GetKeyDown('R'));
    // With no new events the second latch takes an empty frame, so a key press lasts for one latch
    // only.
    touch.Latch();
    EXPECT_FLOAT_EQ(touch.GetAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(touch.GetKeyDown('R'));
}

}  // namespace
