#include <algorithm>
#include <climits>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

// The authored level list (its first three as A, B, C) and the stored order the gameplay scene
// finds when it loads.
class LevelManagerTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        Bind();
        for (size_t i = 1; i <= levels->Levels.size(); ++i) {
            const engine::Object& t = content.Template("levels/level_" + std::to_string(i));
            authored.push_back(t.GetComponent<game::LevelInfo>()->LevelName);
        }
        ASSERT_GE(authored.size(), 3u);
    }
    int Count() const { return static_cast<int>(authored.size()); }
    // An order that starts with `first` and goes on with the other levels in authored order, then
    // with `tail` (entries past the list).
    std::vector<int> Order(std::vector<int> first, std::vector<int> tail = {}) const {
        for (int i = 0; i < Count(); ++i)
            if (std::find(first.begin(), first.end(), i) == first.end() && first.size() < authored.size())
                first.push_back(i);
        first.insert(first.end(), tail.begin(), tail.end());
        return first;
    }
    static std::string Stored(const std::vector<int>& order) {
        return nlohmann::json({{"order", order}}).dump();
    }
    static std::vector<std::string> NamesOf(const std::vector<int>& order, size_t count) {
        std::vector<std::string> out;
        for (size_t i = 0; i < count; ++i) out.push_back(std::to_string(order[i]));
        return out;
    }
    // A fresh gameplay scene on the store as it is now.
    void Reload() {
        Retry();
        Bind();
    }
    void Bind() {
        levels = &Only<game::LevelManager>();
        ui = &Only<game::UIManager>();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& l : levels->Levels) out.push_back(l->object().name);
        return out;
    }
    std::string Played() const { return levels->CurrentLevel ? levels->CurrentLevel->LevelName : "(none)"; }
    std::string A() const { return authored[0]; }
    std::string B() const { return authored[1]; }
    std::string C() const { return authored[2]; }

    std::vector<std::string> authored;
    game::LevelManager* levels = nullptr;
    game::UIManager* ui = nullptr;
};

TEST_F(LevelManagerTest, AFreshStorePlaysTheAuthoredOrderAndShowsTheFirstLevelTutorial) {
    EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), Stored(Order({})));
    EXPECT_EQ(Played(), A());
    EXPECT_EQ(Names(), NamesOf(Order({}), authored.size()));
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 1");
    EXPECT_TRUE(ui->TutorialDialogue->activeSelf());
    EXPECT_TRUE(ui->TutorialSwipeImage->object().activeSelf());
    EXPECT_FALSE(ui->WeaponSelectionUIDialogue->activeSelf());
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "SWIPE AROUND AND KILL ENEMY");
    // The played level is a copy under the level parent, not the template.
    EXPECT_NE(&levels->CurrentLevel->object(), &content.Template("levels/level_1"));
    EXPECT_EQ(levels->CurrentLevel->object().parent()->name, "Level Parent");
}

TEST_F(LevelManagerTest, StoredOrdersAreAppliedReplacedOrKept) {
    const int n = Count();
    struct Case {
        std::vector<int> stored;
        int index;
        int played;  // authored index: 0 A, 1 B, 2 C, ...
        std::vector<int> after;
    };
    const Case cases[] = {
        {Order({2, 0, 1}), 1, 2, Order({2, 0, 1})},
        {{1, 0}, 2, 1, Order({})},                                     // too short: the authored order
        {Order({1, 2, 0}, {n + 4}), 3, 0, Order({1, 2, 0}, {n + 4})},  // longer: kept
        {Order({2, 0, 1}), n + 4, n - 1, Order({2, 0, 1})},            // index lowered to the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Stored(c.stored));
        store.SetString("LevelsRandomizationOrder", Stored(c.stored));
        store.SetInt("LevelsIndex", c.index);
        Reload();  // each case in a fresh scene: the list starts in authored order again
        EXPECT_EQ(Played(), authored[static_cast<size_t>(c.played)]);
        EXPECT_EQ(Names(), NamesOf(c.after, authored.size()));
        EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), Stored(c.after));
    }
    EXPECT_EQ(Keys().GetLevelNumberIndex(), n);
}

TEST_F(LevelManagerTest, AnUnusableStoredOrderIsReportedAndReplacedByTheAuthoredOrder) {
    // Full-length orders with one fault each, so none is taken for an order from a shorter list.
    auto faulty = [&](std::vector<int> first) {
        std::vector<int> order = Order({});
        std::copy(first.begin(), first.end(), order.begin());
        return Stored(order);
    };
    const std::string stored[] = {
        "not json at all",
        "",
        "{}",
        "[2,0,1]",                    // a bare array
        R"({"order":"201"})",         // not an array
        R"({"order":[2,"0",1]})",     // a text among the numbers
        R"({"order":[2,0.5,1]})",     // not whole numbers
        faulty({1, Count() + 1, 0}),  // a level that does not exist
        faulty({-1, 0, 1}),
        faulty({0, 0, 1}),                // a level twice, so one is never played
        R"({"order":[4294967296,1,2]})",  // wraps round to 0 when read as 32 bits
    };
    for (const std::string& text : stored) {
        SCOPED_TRACE(text);
        store.SetString("LevelsRandomizationOrder", text);
        store.SetInt("LevelsIndex", 2);
        recorder->Clear();
        Reload();

        EXPECT_EQ(PublisherCalls(), (std::vector<std::string>{"ErrorEvent"}));
        EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), Stored(Order({})));
        EXPECT_EQ(Names(), NamesOf(Order({}), authored.size()));
        EXPECT_EQ(Played(), B());
        // The end of the pass draws the next order from the stored one: it must work again.
        EXPECT_NO_THROW(levels->LevelsArrayReshuffle());
        auto next = Keys().GetLevelRandomizationOrder().order;
        std::sort(next.begin(), next.end());
        EXPECT_EQ(next, Order({}));
    }
}

TEST_F(LevelManagerTest, LaterLevelsShowTheShopAndTheTapCaption) {
    store.SetInt("Level", 2);
    store.SetInt("LevelsIndex", 2);
    Reload();
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 2");
    EXPECT_EQ(Played(), B());
    EXPECT_TRUE(ui->WeaponSelectionUIDialogue->activeSelf());
    EXPECT_TRUE(ui->TutorialDialogue->activeSelf());  // the first purchase is still pending
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "TAP TO START");
    Keys().SetFirstWeaponBuyTutorialCheck(1);
    levels->NormalLevelStart();
    EXPECT_FALSE(ui->TutorialDialogue->activeSelf());
}

TEST_F(LevelManagerTest, TestLevelPlaysItsPosition) {
    levels->TestLevel = true;
    levels->levelnumber = 2;
    Keys().SetLevelNumber(1);
    levels->StartLevel();
    EXPECT_EQ(Played(), C());
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 3");
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "TAP TO START");
}

TEST_F(LevelManagerTest, AReshuffleStoresAPermutationAndKeepsTheTail) {
    const size_t n = authored.size();
    store.SetString("LevelsRandomizationOrder", Stored(Order({}, {static_cast<int>(n) + 2})));
    Reload();
    // Which level comes first, and where the first level goes: each takes every place.
    std::set<int> firsts, placesOfA;
    for (int i = 0; i < 200; ++i) {
        levels->LevelsArrayReshuffle();
        auto order = Keys().GetLevelRandomizationOrder().order;
        ASSERT_EQ(order.size(), n + 1);
        EXPECT_EQ(order[n], static_cast<int>(n) + 2);
        firsts.insert(order[0]);
        placesOfA.insert(static_cast<int>(std::find(order.begin(), order.end(), 0) - order.begin()));
        std::vector<int> s(order.begin(), order.begin() + static_cast<long>(n));
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, Order({})) << "a permutation of the levels";
    }
    EXPECT_EQ(firsts.size(), n);
    EXPECT_EQ(placesOfA.size(), n);
}

TEST_F(LevelManagerTest, AnyStoredPositionPlaysALevel) {
    struct Case {
        int stored;
        int played;  // the level's place in the authored order
    };
    for (const Case c : {Case{INT_MIN, 0}, Case{-5, 0}, Case{0, 0}, Case{2, 1}, Case{INT_MAX, Count() - 1}}) {
        SCOPED_TRACE(c.stored);
        store.SetString("LevelsRandomizationOrder", Stored(Order({})));
        store.SetInt("LevelsIndex", c.stored);
        Reload();
        EXPECT_EQ(Played(), authored[static_cast<size_t>(c.played)]);
    }
}

TEST_F(LevelManagerTest, AReshuffleStoresEachLevelOnceWhateverTheLevelsAreCalled) {
    // Names that do not carry the authored indices: the order was never applied to them.
    for (size_t i = 0; i < levels->Levels.size(); ++i)
        levels->Levels[i]->object().name = "level_" + std::to_string(i + 1);
    for (int i = 0; i < 10; ++i) {
        levels->LevelsArrayReshuffle();
        auto order = Keys().GetLevelRandomizationOrder().order;
        std::sort(order.begin(), order.end());
        EXPECT_EQ(std::vector<int>(order.begin(), order.end()), Order({}));
    }
}

}  // namespace
