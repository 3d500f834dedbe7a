/*
 * Presses points on the screen and checks which button answers. The fixture's buttons call "Say"
 * with their own name on one shared target, so the recorded strings tell which button ran, while
 * the returned bool tells what the caller learns. The tests then change what decides the winner:
 * sibling order, nesting, active and enabled state, images in the way and canvas sorting order.
 * Recorded calls build up on the target until Take empties it, so each press is followed by a Take
 * before the next one is judged.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "tests/engine/ui_fixture.h"
#include "tests/engine/ui_target_component.h"

using testing_support::kScreen;
using testing_support::RectSpec;
using testing_support::UiBuilder;
using testing_support::UiTarget;

namespace {

// Two buttons overlapping at the screen centre, each saying its name to one target.
class UiPress : public ::testing::Test {
  protected:
    // The target has to exist before the buttons, since AddButton stores its object in their
    // calls. Lower spans x 540 to 740 and Upper 590 to 790, so both cover the screen centre, while
    // x 560 belongs to Lower alone.
    void SetUp() override {
        target = &e.CreateObject("Target").AddComponent<UiTarget>();
        canvas = &ui.AddCanvas();
        lower = &AddButton(*canvas, "Lower", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
        upper = &AddButton(*canvas, "Upper", {{0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {200, 200}});
    }
    engine::Button& AddButton(engine::Object& parent, const std::string& name, const RectSpec& spec) {
        engine::Button& b = ui.AddButton(parent, name, spec);
        b.onClick.Add({&target->object(), "UiTestTarget", "Say", name});
        return b;
    }
    // Hands over the recorded calls and clears them, so an expectation sees only what happened
    // since the previous Take.
    std::vector<std::string> Take() {
        auto out = target->calls;
        target->calls.clear();
        return out;
    }
    using Calls = std::vector<std::string>;
    static constexpr glm::vec2 kCentre{640, 360};

    // The builder holds on to the engine, so the engine is declared first: it is constructed
    // before the builder and destroyed after it.
    engine::Engine e;
    UiBuilder ui{e};
    UiTarget* target = nullptr;
    engine::Object* canvas = nullptr;
    engine::Button* lower = nullptr;
    engine::Button* upper = nullptr;
};

TEST_F(UiPress, LaterSiblingIsOnTop) {
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
    // Only the lower one reaches this far left.
    EXPECT_TRUE(engine::PressAt(e, {560, 360}, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Lower"}));
    lower->transform().SetAsLastSibling();
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Lower"}));
}

TEST_F(UiPress, NothingThereIsNoPress) {
    EXPECT_FALSE(engine::PressAt(e, {5, 5}, kScreen));
    EXPECT_TRUE(Take().empty());
}

TEST_F(UiPress, ChildrenAreOnTopOfTheirParentAndPressTheirOwnButton) {
    // Inner is centred in Upper's rect, so it covers (690, 360), the point where Upper would
    // otherwise answer.
    AddButton(upper->object(), "Inner", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}});
    EXPECT_TRUE(engine::PressAt(e, {690, 360}, kScreen));  // the upper button's centre
    EXPECT_EQ(Take(), (Calls{"say Inner"}));
    // A label inside a button that takes presses counts as the button.
    auto& label = ui.AddRect(upper->object(), "Label", {{0, 0}, {0, 0}, {0, 0}, {30, 30}, {0, 0}});
    label.AddComponent<engine::Text>().raycastTarget = true;
    // The label covers x 590 to 620 and y 260 to 290 at Upper's lower-left corner. It is hit
    // first, and the press goes to the button on its parent.
    EXPECT_TRUE(engine::PressAt(e, {600, 270}, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
}

TEST_F(UiPress, InactiveAndDisabledButtonsAreSkipped) {
    upper->object().SetActive(false);
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Lower"}));

    upper->object().SetActive(true);
    upper->SetEnabled(false);
    // The image is a hit target in its own right and would still cover Lower with the button
    // switched off, so it has to let presses through too.
    upper->GetComponent<engine::Image>()->raycastTarget = false;
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Lower"}));

    canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
    EXPECT_FALSE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_TRUE(Take().empty());
}

TEST_F(UiPress, NonInteractableButtonIsNotPressedAndCoversWhatIsBeneath) {
    upper->SetInteractable(false);
    // The press is neither answered nor passed on to Lower, which lies under the same point.
    EXPECT_FALSE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_TRUE(Take().empty());
    // Its image shows the disabled tint; back to normal when interactable again.
    EXPECT_EQ(upper->GetComponent<engine::Image>()->tint, upper->disabledColor);
    upper->SetInteractable(true);
    EXPECT_EQ(upper->GetComponent<engine::Image>()->DrawColor(), glm::vec4(1.0f));
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
}

// TapAt reports whether the tap landed on a button, not whether anything ran, so a
// non-interactable button gives true with no call. PressAt gives false in that case.
TEST_F(UiPress, ATapOnAButtonIsTheButtonsEvenWhenItCannotBePressedNow) {
    EXPECT_TRUE(engine::TapAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
    upper->SetInteractable(false);
    EXPECT_TRUE(engine::TapAt(e, kCentre, kScreen));
    EXPECT_TRUE(Take().empty());
    // Nothing there, or an element that is no button: the tap is left to the caller.
    EXPECT_FALSE(engine::TapAt(e, {5, 5}, kScreen));
    // Stretched over the canvas and added last, the backdrop is on top of both buttons.
    auto& backdrop = ui.AddRect(*canvas, "Backdrop", {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    backdrop.AddComponent<engine::Image>();
    EXPECT_FALSE(engine::TapAt(e, kCentre, kScreen));
    EXPECT_TRUE(Take().empty());
}

TEST_F(UiPress, ImagesOnTopBlockPressesUnlessTheyLetThemThrough) {
    auto& backdrop = ui.AddRect(*canvas, "Backdrop", {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    auto& image = backdrop.AddComponent<engine::Image>();
    EXPECT_FALSE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(engine::HitTest(e, kCentre, kScreen), &backdrop);
    image.raycastTarget = false;
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
}

TEST_F(UiPress, HigherSortingOrderCanvasIsOnTopWhateverItsCreation) {
    auto& low = ui.AddCanvas("Low", -1);
    // Hidden fills its whole canvas, so it answers wherever the canvases above leave a gap, as at
    // (1200, 700).
    AddButton(low, "Hidden", {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    auto& high = ui.AddCanvas("High", 5);
    AddButton(high, "Overlay", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0}});
    EXPECT_TRUE(engine::PressAt(e, {50, 50}, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Overlay"}));
    // The canvas at order 0 draws above the one at -1.
    EXPECT_TRUE(engine::PressAt(e, kCentre, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
    EXPECT_TRUE(engine::PressAt(e, {1200, 700}, kScreen));
    EXPECT_EQ(Take(), (Calls{"say Hidden"}));
}

TEST_F(UiPress, NamedButtonIsPressedAtItsCentreThroughTheNormalPath) {
    EXPECT_EQ(engine::FindButton(e, "Lower"), lower);
    EXPECT_EQ(engine::FindButton(e, "Canvas/Upper"), upper);
    // A name has to match whole; the tail of "Upper" is not enough.
    EXPECT_EQ(engine::FindButton(e, "pper"), nullptr);
    EXPECT_EQ(engine::ButtonCentre(*upper, kScreen), glm::vec2(690, 360));

    EXPECT_TRUE(engine::PressButton(e, "Upper", kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
    // The lower button's centre lies under the upper one, which takes the press.
    EXPECT_FALSE(engine::PressButton(e, "Lower", kScreen));
    EXPECT_EQ(Take(), (Calls{"say Upper"}));
    upper->object().SetActive(false);
    EXPECT_EQ(engine::FindButton(e, "Upper"), nullptr);
    EXPECT_FALSE(engine::PressButton(e, "Upper", kScreen));
    EXPECT_TRUE(Take().empty());
}

// A parent comes before its children, and a child's subtree before the next sibling. The target
// object is under no canvas and does not appear.
TEST_F(UiPress, DrawOrderIsDepthFirstInSiblingOrder) {
    ui.AddRect(lower->object(), "LowerChild", {});
    std::string names;
    for (engine::Object* o : engine::UiDrawOrder(e)) names += o->name + " ";
    EXPECT_EQ(names, "Canvas Lower LowerChild Upper ");
}

}  // namespace
