// Coin flights on the authored game: the award cluster of the Next sequence, single flights, the
// ring of 50, and the pool that outlives reloads of the gameplay scene.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/audio_source.h"
#include "engine/media/particle_effect.h"
#include "engine/physics/rigid_body.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/analytics/run_summary.h"
#include "game/flow/dont_destroy_on_load_manager.h"
#include "game/interface/coin_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/sounds_manager.h"
#include "game/interface/ui_manager.h"
#include "tests/game/gameplay_scene_fixture.h"

namespace {

constexpr glm::vec2 kScreen{1280.0f, 720.0f};

// Opens the gameplay scene directly for each test, then either calls the coin manager itself or
// goes through the Next button. The scene's objects are looked up once in SetUp, so these tests
// must stay in the scene they opened; the test that reloads has its own fixture and looks its
// interface up again.
class CoinManagerTest : public testing_support::GameplaySceneFixture {
  protected:
    void SetUp() override {
        OpenGameplay();
        coins = &Only<game::CoinManager>();
        ui = &Only<game::UIManager>();
        currency = &Only<game::GameCurrencyHandler>();
    }
    // The player's balance, in memory and in the store, with the counter showing it.
    void SetBalance(int coins) {
        Keys().SetCoins(coins);
        currency->Coins = coins;
        currency->UpdateUI();
    }
    // Ends the level as play does: the award is added and stored, the screen shown.
    void CompleteLevel() {
        Game().gamestate = State::GamePlay;
        Game().LevelComplete(0);
        RunFrames(1);
        ASSERT_TRUE(Game().IsLevelCompleteState());
    }
    // Counts arrivals from now on.
    std::shared_ptr<game::RunSummary> CountArrivals() {
        // Each call gives the services a new summary, so a test that sends several batches counts
        // each batch from zero: 1, 1, 5, 5 and not 1, 2, 7, 12.
        auto summary = std::make_shared<game::RunSummary>();
        engine.services().Set(summary);
        return summary;
    }
    int64_t Arrivals(const game::RunSummary& summary) {
        const nlohmann::json totals = summary.ToJson(engine.time().now)["totals"];
        // The key may be absent when no coin has arrived, and reading a missing key from a const
        // JSON object is undefined, so absence is tested first and stands for zero.
        return totals.contains("coinsFlown") ? totals["coinsFlown"].get<int64_t>() : 0;
    }
    // Takes the remainder so that callers can count on from a cursor without wrapping it
    // themselves: with the cursor at 48, the fifth coin is 48 + 4 = 52, which is entry 2. The
    // index must not be negative.
    engine::RigidBody& CoinAt(int index) { return *coins->coins()[static_cast<size_t>(index % 50)].Get(); }
    std::vector<engine::Object*> StagingPoints() {
        std::vector<engine::Object*> out;
        for (const auto& p : ui->LevelCompleteCoinAnimationPositions) out.push_back(p.Get());
        return out;
    }
    engine::Object& Icon() { return ui->CoinImage->object(); }
    // Where an element's pivot is on a screen (the reference one unless told).
    static glm::vec2 OnScreen(const engine::Object& o, glm::vec2 screen = kScreen) {
        // The pivot is the element's local origin. The 1 in the third place makes the matrix apply
        // its translation; with a 0 there the result would be zero for every element.
        return glm::vec2(engine::PlaceUiObject(o, screen).toScreen * glm::vec3(0.0f, 0.0f, 1.0f));
    }
    void SendOne(float speed = 0.4f, bool updateUI = false) {
        coins->SendCoin(*ui->MainMenuDailogue, glm::vec3(0.0f), Icon(), glm::vec3(0.0f), glm::vec3(100.0f),
                        false, true, glm::vec3(200.0f), speed, 0.0f, updateUI);
    }
    // Sends one coin to each point, where it hangs until it flies on to the counter's image. The
    // tests show the level-complete screen before calling this, since a child of a hidden screen
    // is not active in the hierarchy.
    void SendCluster(const std::vector<engine::Object*>& points, bool updateUI = false) {
        coins->ClusterOfCoinsDeparture(*ui->LevelCompleteDailogue, glm::vec3(0.0f, 60.0f, 0.0f), points,
                                       glm::vec3(0.0f), true, glm::vec3(200.0f), Icon(), glm::vec3(0.0f),
                                       glm::vec3(100.0f), 0.3f, updateUI);
    }

    game::CoinManager* coins = nullptr;
    game::UIManager* ui = nullptr;
    game::GameCurrencyHandler* currency = nullptr;
};

TEST_F(CoinManagerTest, TheAwardClusterReachesTheCounterAndTheShownBalanceIsTheStoredOne) {
    SetBalance(100);
    CompleteLevel();
    const int stored = Keys().GetCoins();
    ASSERT_GE(stored - 100, 5);
    EXPECT_EQ(ui->CoinText->text, "100") << "the counter shows the old balance until Next";
    // Read before the press, because sending moves the cursor. The five coins are then first to
    // first + 4, wrapped: from 48 they are 48, 49, 0, 1 and 2.
    const int first = coins->cursor();
    const std::vector<engine::Object*> points = StagingPoints();
    ASSERT_EQ(points.size(), 5u);

    ASSERT_TRUE(PressButton("Canvas/LevelComplete/Next"));
    PressButton("Canvas/LevelComplete/Next");  // a second press sends nothing more
    RunFrames(1);                              // the sequence starts on the next frame
    for (size_t i = 0; i < points.size(); ++i) {
        engine::Object& coin = CoinAt(first + static_cast<int>(i)).object();
        EXPECT_TRUE(coin.activeInHierarchy());
        EXPECT_EQ(coin.parent(), points[i]) << "one coin per staging point, in order";
    }
    // Had the second press sent its own cluster, the cursor would stand at first + 10.
    EXPECT_EQ(coins->cursor(), (first + 5) % 50) << "one cluster";

    // Over the roll: the counter only climbs, from the old balance to the stored one; each coin
    // leaves its staging point from where it stands on screen.
    std::vector<int> shown;
    std::vector<bool> handedOver(points.size(), false);
    float largestIcon = 1.0f;
    // At the headless step of 1/60 s this is 1.1 s. Positions are read before and after every
    // frame, so that the frame in which a coin changes parent can be compared with the one before
    // it.
    for (int frame = 0; frame < 66; ++frame) {
        std::vector<glm::vec2> before;
        for (size_t i = 0; i < points.size(); ++i)
            before.push_back(OnScreen(CoinAt(first + int(i)).object()));
        RunFrames(1);
        shown.push_back(std::stoi(ui->CoinText->text));
        largestIcon = std::max(largestIcon, Icon().transform().localScale.x);
        for (size_t i = 0; i < points.size(); ++i) {
            engine::Object& coin = CoinAt(first + int(i)).object();
            if (handedOver[i] || coin.parent() != &Icon()) continue;
            handedOver[i] = true;
            const glm::vec2 at = OnScreen(coin);
            // Changing the parent must not move the coin on screen. If it kept its local position
            // instead, it would jump by the distance between the staging point and the image.
            EXPECT_NEAR(at.x, before[i].x, 0.5f) << "coin " << i;
            EXPECT_NEAR(at.y, before[i].y, 0.5f) << "coin " << i;
            EXPECT_NEAR(before[i].x, OnScreen(*points[i]).x, 0.5f) << "it had reached its staging point";
        }
    }
    // Equal neighbours count as sorted, so the counter may stand still for a frame but may not
    // drop: 100, 100, 104 passes and 104, 103 does not.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.front(), 100);
    EXPECT_EQ(ui->CoinText->text, std::to_string(stored));
    EXPECT_EQ(ui->LevelCompleteCoinText->text, "0");
    for (size_t i = 0; i < points.size(); ++i) {
        engine::Object& coin = CoinAt(first + int(i)).object();
        EXPECT_FALSE(coin.activeSelf()) << "coin " << i << " arrived";
        // A coin that was not handed over is passed by in the loop above without a failure, and is
        // caught here.
        EXPECT_EQ(coin.parent(), &Icon());
        EXPECT_NEAR(glm::length(coin.transform().localPosition), 0.0f, 1e-4f);
    }
    EXPECT_GT(largestIcon, 1.1f) << "the coin image pulsed";
    RunFor(0.6);
    EXPECT_EQ(Icon().transform().localScale, glm::vec3(1.0f)) << "the image settles after the last pulse";
    EXPECT_EQ(Keys().GetCoins(), stored);
    EXPECT_EQ(currency->Coins, stored);
    EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(CoinManagerTest, ACoinFliesOnFromItsStagingPointOnTheScreenLastDrawn) {
    // A 4:3 window moves the centred staging points against the corner's counter. Sent between
    // frames, the glide to the staging point has its last step due just after the hand-over.
    const glm::vec2 window(960.0f, 720.0f);
    engine.services().Set(std::make_shared<engine::UiScreen>(engine::UiScreen{window}));
    game::Show(ui->LevelCompleteDailogue, true);
    const int first = coins->cursor();
    engine::Object& stage = *StagingPoints().front();
    SendCluster(StagingPoints());
    engine::Object& coin = CoinAt(first).object();
    glm::vec2 before(0.0f);
    // RunUntil asks before the first frame and after each one. The position is saved only while
    // the coin is still on its way, so at the hand-over it holds the last place before the parent
    // changed.
    ASSERT_TRUE(RunUntil(
        [&] {
            if (coin.parent() == &Icon()) return true;
            before = OnScreen(coin, window);
            return false;
        },
        0.5));
    RunFrames(1);  // the flight on waits for its own delay
    const glm::vec2 after = OnScreen(coin, window);
    const glm::vec2 staged = OnScreen(stage, window);
    EXPECT_NEAR(after.x, staged.x, 0.5f);
    EXPECT_NEAR(after.y, staged.y, 0.5f);
    EXPECT_LT(glm::distance(before, staged), 15.0f) << "it had nearly glided there";
    // Laid out for 1280 by 720 the same coin lands elsewhere. Without this difference the checks
    // above would pass whichever size the flight had used.
    EXPECT_GT(glm::distance(OnScreen(coin, kScreen), after), 5.0f)
        << "the window's layout, not the reference's";
}

TEST_F(CoinManagerTest, FlightsNeverChangeTheBalanceAndRefreshTheTextOnlyWhenAsked) {
    game::Show(ui->LevelCompleteDailogue, true);
    struct Case {
        const char* name;
        bool cluster;
        bool updateUI;
    };
    for (const Case& c : {Case{"single", false, false}, Case{"single, refreshing", false, true},
                          Case{"cluster", true, false}, Case{"cluster, refreshing", true, true}}) {
        SCOPED_TRACE(c.name);
        SetBalance(40);
        // Text that no refresh could produce, so a counter left alone can be told from one
        // rewritten as 40.
        ui->CoinText->text = "shown before";
        auto summary = CountArrivals();
        if (c.cluster)
            SendCluster(StagingPoints(), c.updateUI);
        else
            SendOne(0.4f, c.updateUI);
        RunFor(1.0);
        EXPECT_EQ(Arrivals(*summary), c.cluster ? 5 : 1);
        EXPECT_EQ(currency->Coins, 40);
        EXPECT_EQ(Keys().GetCoins(), 40);
        EXPECT_EQ(ui->CoinText->text, c.updateUI ? "40" : "shown before");
    }
}

TEST_F(CoinManagerTest, ASingleFlightPlaysTheCoinSoundAndItsSparkleAClusterNeither) {
    game::Show(ui->LevelCompleteDailogue, true);
    auto anyPlaying = [&] {
        return std::any_of(coins->sources().begin(), coins->sources().end(),
                           [](const auto& s) { return s->isPlaying(); });
    };
    auto anySparkle = [&] {
        return std::any_of(coins->sparkles().begin(), coins->sparkles().end(),
                           [](const auto& s) { return s->object().activeSelf(); });
    };
    SendCluster(StagingPoints());
    EXPECT_FALSE(anyPlaying());
    EXPECT_FALSE(anySparkle());

    // Read after the cluster has taken its five entries, so this is the entry the single coin
    // gets. If it were 49, the coin would be entry 49 while its sound and sparkle came from entry
    // 0.
    const int taken = coins->cursor();
    coins->SendCoin(*ui->MainMenuDailogue, glm::vec3(0.0f), Icon(), glm::vec3(0.0f), glm::vec3(100.0f), true,
                    false, glm::vec3(1.0f), 0.4f, 0.1f, false);
    // The sound and the sparkle come from the entries at the cursor, which has moved past the coin.
    const size_t next = static_cast<size_t>(taken + 1) % 50;
    const engine::AudioSource& voice = *coins->sources()[next];
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.clip, game::SoundsManager::instance->CoinCollectSound);
    EXPECT_FLOAT_EQ(voice.volume, 0.05f);
    const engine::Object& sparkle = coins->sparkles()[next]->object();
    EXPECT_TRUE(sparkle.activeSelf());
    // No frame has run since the call, so the coin still stands where it set off.
    EXPECT_LT(glm::distance(sparkle.transform().position(), CoinAt(taken).transform().position()), 1e-3f);
}

TEST_F(CoinManagerTest, TheRingWrapsAndATakenCoinsEarlierFlightNeverArrives) {
    auto summary = CountArrivals();
    const int first = coins->cursor();
    engine::RigidBody* firstCoin = &CoinAt(first);
    // 60 coins in a burst: the first 10 entries are taken again mid-flight.
    for (int i = 0; i < 60; ++i) SendOne(0.5f);
    EXPECT_EQ(coins->cursor(), (first + 60) % 50);
    EXPECT_EQ(&CoinAt(first + 50), firstCoin);
    RunFor(1.0);
    // Each of the ten coins taken again drops its first flight, so 60 sent less 10 dropped leaves
    // 50.
    EXPECT_EQ(Arrivals(*summary), 50) << "only the last 50 flights arrive";
    for (const auto& coin : coins->coins()) EXPECT_FALSE(coin->object().activeSelf());

    // A cluster of 12 from entry 45 takes 45 to 49 and 0 to 6.
    while (coins->cursor() != 45) coins->GetCoin();
    game::Show(ui->LevelCompleteDailogue, true);
    std::vector<engine::Object*> points;
    for (int i = 0; i < 12; ++i)
        points.push_back(&ui->LevelCompleteDailogue->AddChild("Stage" + std::to_string(i)));
    SendCluster(points);
    // 45 + 12 = 57, which wraps to 7. In the same way the sixth coin, 45 + 5 = 50, is entry 0.
    EXPECT_EQ(coins->cursor(), 7);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(CoinAt(45 + i).object().parent(), points[static_cast<size_t>(i)]);
}

TEST_F(CoinManagerTest, AResetPutsEveryEntryBackAndDropsTheLegsStillWaiting) {
    game::Show(ui->LevelCompleteDailogue, true);
    auto summary = CountArrivals();
    SendCluster(StagingPoints());
    SendOne();
    RunFrames(3);
    const int cursor = coins->cursor();
    coins->ResetEverything();
    RunFor(1.0);  // past the moment the cluster would have flown on
    EXPECT_EQ(Arrivals(*summary), 0);
    EXPECT_EQ(coins->cursor(), cursor);
    for (size_t i = 0; i < 50; ++i) {
        // Flying coins hang under interface objects, which go when the scene does; back under the
        // manager they are kept with it.
        EXPECT_EQ(coins->coins()[i]->object().parent(), &coins->object());
        EXPECT_FALSE(coins->coins()[i]->object().activeSelf());
        EXPECT_FALSE(engine.tweens().IsTweening(coins->coins()[i]->object()));
        EXPECT_EQ(coins->sources()[i]->object().parent(), &coins->object());
        EXPECT_EQ(coins->sparkles()[i]->object().parent(), &coins->object());
        EXPECT_FALSE(coins->sparkles()[i]->object().activeSelf());
    }
}

// From the program's first scene, through Next and the reload it ends with.
class CoinPoolReloadTest : public testing_support::GameplaySceneFixture {};

TEST_F(CoinPoolReloadTest, ThePoolSurvivesAReloadAndTheCopyRemovesItself) {
    StartGame();
    game::CoinManager* manager = &Only<game::CoinManager>();
    // A copy of the list, so it can be compared with the manager's own after the reload. Its
    // entries are references that read as null once their object is gone, which is what the checks
    // below look for.
    const auto pool = manager->coins();
    ASSERT_EQ(pool.size(), 50u);
    ASSERT_EQ(manager->sources().size(), 50u);
    ASSERT_EQ(manager->sparkles().size(), 50u);
    for (const auto& coin : pool) {
        EXPECT_EQ(coin->object().name, "CoinMesh");
        EXPECT_EQ(coin->transform().localScale, glm::vec3(10.0f));
        EXPECT_FALSE(coin->object().activeSelf());
    }

    TapToStart();
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return Game().IsLevelCompleteState(); }, 1.0));
    ASSERT_TRUE(PressButton("Canvas/LevelComplete/Next"));
    RunFor(0.3);  // coins on their way, hanging under the interface of the scene about to go
    // The old gameplay scene is still open here, so the wait first has to see it left; otherwise
    // it would end at once.
    WaitForGameplay();

    // Only also fails when two managers are live, so this shows both that the old one stayed and
    // that the new scene's copy is gone.
    EXPECT_EQ(&Only<game::CoinManager>(), manager);
    EXPECT_EQ(game::CoinManager::instance, manager);
    EXPECT_TRUE(engine.IsSurvivor(manager->object()));
    EXPECT_EQ(manager->coins(), pool);
    for (size_t i = 0; i < 50; ++i) {
        ASSERT_NE(pool[i].Get(), nullptr) << "coin " << i << " survived the reload";
        EXPECT_EQ(pool[i]->object().parent(), &manager->object());
        EXPECT_FALSE(pool[i]->object().activeSelf());
        ASSERT_NE(manager->sources()[i].Get(), nullptr);
        ASSERT_NE(manager->sparkles()[i].Get(), nullptr);
    }
    for (auto* root : engine.FindAll<game::DontDestoryOnLoadManager>()) {
        if (engine.IsSurvivor(root->object())) continue;
        EXPECT_TRUE(root->object().GetComponentsInChildren<game::CoinManager>(true).empty())
            << "the reloaded scene's copy removed itself";
    }

    // The kept pool serves the new scene's counter.
    auto& ui = Only<game::UIManager>();
    TapToStart();
    // The second level's reinforcements wait unsent; its end is called as its last kill would.
    Game().LevelComplete(0);
    ASSERT_TRUE(RunUntil([&] { return Game().IsLevelCompleteState(); }, 1.0));
    ASSERT_TRUE(PressButton("Canvas/LevelComplete/Next"));
    RunFor(1.2);
    const int stored = Keys().GetCoins();
    EXPECT_EQ(ui.CoinText->text, std::to_string(stored));
    // Arrived coins are switched off but stay under the image, so inactive objects are searched
    // too. The image is new with the scene, so the five all come from this second award.
    const auto under = ui.CoinImage->object().GetComponentsInChildren<engine::RigidBody>(true);
    EXPECT_EQ(under.size(), 5u) << "the award's coins arrived at the new counter";
    EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
