#include <gtest/gtest.h>

#include "tests/game/play_fixture.h"

namespace {

// Three level templates A, B, C held outside the scene, as the content folder holds them.
class LevelManagerTest : public testing_support::PlayFixture {
  protected:
    LevelManagerTest() {
        for (const char* name : {"A", "B", "C"}) {
            auto t = std::make_unique<engine::Object>(name);
            t->AddComponent<game::LevelInfo>().LevelName = name;
            levels->Levels.emplace_back(t->GetComponent<game::LevelInfo>());
            templates.push_back(std::move(t));
        }
        levels->CurrentLevel.Reset();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& l : levels->Levels) out.push_back(l->object().name);
        return out;
    }
    std::string Played() const { return levels->CurrentLevel ? levels->CurrentLevel->LevelName : "(none)"; }
    std::vector<std::unique_ptr<engine::Object>> templates;
};

TEST_F(LevelManagerTest, AFreshStorePlaysTheAuthoredOrderAndShowsTheFirstLevelTutorial) {
    levels->StartLevel();
    EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), R"({"order":[0,1,2]})");
    EXPECT_EQ(Played(), "A");
    EXPECT_EQ(Names(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 1");
    EXPECT_TRUE(ui->TutorialDialogue->activeSelf());
    EXPECT_TRUE(ui->TutorialSwipeImage->object().activeSelf());
    EXPECT_FALSE(ui->WeaponSelectionUIDialogue->activeSelf());
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "SWIPE AROUND AND KILL ENEMY");
    // The played level is a copy under the level parent, not the template.
    EXPECT_NE(&levels->CurrentLevel->object(), templates[0].get());
    EXPECT_EQ(levels->CurrentLevel->object().parent()->name, "Level Parent");
}

TEST_F(LevelManagerTest, StoredOrdersAreAppliedReplacedOrKept) {
    struct Case {
        const char* stored;
        int index;
        const char* played;
        std::vector<std::string> names;
        const char* storedAfter;
    };
    const Case cases[] = {
        {R"({"order":[2,0,1]})", 1, "C", {"2", "0", "1"}, R"({"order":[2,0,1]})"},
        {R"({"order":[1,0]})", 2, "B", {"0", "1", "2"}, R"({"order":[0,1,2]})"},
        {R"({"order":[1,2,0,7]})", 3, "A", {"1", "2", "0"}, R"({"order":[1,2,0,7]})"},
        {R"({"order":[2,0,1]})", 7, "B", {"2", "0", "1"}, R"({"order":[2,0,1]})"},  // index lowered to 3
    };
    for (const Case& c : cases) {
        // A fresh scene for each case: the list starts in authored order again.
        for (size_t i = 0; i < templates.size(); ++i) {
            templates[i]->name = std::string(1, static_cast<char>('A' + i));
            levels->Levels[i] = templates[i]->GetComponent<game::LevelInfo>();
        }
        store.SetString("LevelsRandomizationOrder", c.stored);
        keys->SetLevelNumberIndex(c.index);
        levels->StartLevel();
        EXPECT_EQ(Played(), c.played) << c.stored;
        EXPECT_EQ(Names(), c.names) << c.stored;
        EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), c.storedAfter) << c.stored;
    }
    EXPECT_EQ(keys->GetLevelNumberIndex(), 3);
}

TEST_F(LevelManagerTest, AnUnusableStoredOrderIsReportedAndReplacedByTheAuthoredOrder) {
    const char* const stored[] = {
        "not json at all",
        "",
        "{}",
        "[2,0,1]",                 // a bare array
        R"({"order":"201"})",      // not an array
        R"({"order":[2,"0",1]})",  // a text among the numbers
        R"({"order":[2,0.5,1]})",  // not whole numbers
        R"({"order":[1,9,0]})",    // a level that does not exist
        R"({"order":[-1,0,1]})",
        R"({"order":[0,0,1]})",  // a level twice, so one is never played
    };
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        for (size_t i = 0; i < templates.size(); ++i) {
            templates[i]->name = std::string(1, static_cast<char>('A' + i));
            levels->Levels[i] = templates[i]->GetComponent<game::LevelInfo>();
        }
        recorder->Clear();
        store.SetString("LevelsRandomizationOrder", text);
        keys->SetLevelNumberIndex(2);
        levels->StartLevel();

        EXPECT_EQ(PublisherCalls(), (std::vector<std::string>{"ErrorEvent"}));
        EXPECT_EQ(store.GetString("LevelsRandomizationOrder"), R"({"order":[0,1,2]})");
        EXPECT_EQ(Names(), (std::vector<std::string>{"0", "1", "2"}));
        EXPECT_EQ(Played(), "B");
        // The end of the pass draws the next order from the stored one: it must work again.
        EXPECT_NO_THROW(levels->LevelsArrayReshuffle());
        auto next = keys->GetLevelRandomizationOrder().order;
        std::sort(next.begin(), next.end());
        EXPECT_EQ(next, (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST_F(LevelManagerTest, LaterLevelsShowTheShopAndTheTapCaption) {
    keys->SetLevelNumber(2);
    keys->SetLevelNumberIndex(2);
    levels->StartLevel();
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 2");
    EXPECT_TRUE(ui->WeaponSelectionUIDialogue->activeSelf());
    EXPECT_TRUE(ui->TutorialDialogue->activeSelf());  // the first purchase is still pending
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "TAP TO START");
    keys->SetFirstWeaponBuyTutorialCheck(1);
    levels->NormalLevelStart();
    EXPECT_FALSE(ui->TutorialDialogue->activeSelf());
}

TEST_F(LevelManagerTest, TestLevelPlaysItsPosition) {
    levels->TestLevel = true;
    levels->levelnumber = 2;
    keys->SetLevelNumber(1);
    levels->StartLevel();
    EXPECT_EQ(Played(), "C");
    EXPECT_EQ(ui->GamePlayLevelText->text, "Level 3");
    EXPECT_EQ(ui->MainMenuTapToStartText->text, "TAP TO START");
}

TEST_F(LevelManagerTest, AReshuffleStoresAPermutationAndKeepsTheTail) {
    store.SetString("LevelsRandomizationOrder", R"({"order":[0,1,2,5]})");
    levels->StartLevel();
    std::set<std::vector<int>> seen;
    for (int i = 0; i < 40; ++i) {
        levels->LevelsArrayReshuffle();
        auto order = keys->GetLevelRandomizationOrder().order;
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[3], 5);
        seen.insert(std::vector<int>(order.begin(), order.begin() + 3));
    }
    EXPECT_EQ(seen.size(), 6u);  // every permutation of three comes up
    for (const auto& p : seen) {
        auto s = p;
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, (std::vector<int>{0, 1, 2}));
    }
}

}  // namespace
