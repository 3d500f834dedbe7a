/*
 * Runs one play of a level as a small state machine. GameStart enters play; GameOver and
 * LevelComplete each start a delayed routine that tests the state again before ending the play;
 * NextBtn and RetryBtn leave through the loading scene. A completed level records its payout in
 * pretotalcoins, which the Next routine reads afterwards to animate the counters. In the two
 * endings and in GameStart the state changes first, and the screens and reports follow inside a
 * Guarded block.
 */
#include "game/flow/game_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/input/touch_input.h"
#include "engine/media/camera.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/analytics/caught_failures.h"
#include "game/analytics/custom_analtyics.h"
#include "game/analytics/run_summary.h"
#include "game/environment/water_handler.h"
#include "game/flow/game_keys.h"
#include "game/flow/require.h"
#include "game/interface/coin_manager.h"
#include "game/interface/game_currency_handler.h"
#include "game/interface/ui_manager.h"
#include "game/levels/level_info.h"
#include "game/levels/level_manager.h"
#include "game/weapons/swtich_weapon_manager.h"
#include "game/weapons/weapon_kinds.h"

namespace game {
namespace {
// The strings stand apart from the C++ names: renaming a member does not change the name it is
// registered under.
const engine::Registration<GameManager> kRegistration("GameManager", [](auto& t) {
    t.Field("camera_", &GameManager::camera_);
    t.Field("BreakParticlePrefab", &GameManager::BreakParticlePrefab);
    t.Field("SWM", &GameManager::SWM);
    t.Operation("RetryBtn", &GameManager::RetryBtn);
    t.Operation("NextBtn", &GameManager::NextBtn);
    t.Operation("ExitApplication", &GameManager::ExitApplication);
});

// These lookups read the instance pointer at the moment of use instead of keeping a reference, so
// a manager replaced between two calls is picked up.
GameKeys& Keys() {
    return Require(GameKeys::instance, "GameKeys");
}
UIManager& Ui() {
    return Require(UIManager::instance, "UIManager");
}
SwtichWeaponManager& Switcher() {
    return Require(SwtichWeaponManager::instance, "SwtichWeaponManager");
}
CustomAnaltyics& Analytics() {
    return Require(CustomAnaltyics::instance, "CustomAnaltyics");
}
// Stored counters stop at the largest value instead of wrapping round to a negative one.
int SaturatedIncrement(int value) {
    // The comparison comes before the addition because signed overflow is undefined behaviour; the
    // largest int returns itself.
    return value < std::numeric_limits<int>::max() ? value + 1 : value;
}
}  // namespace

void GameManager::Wake() {
    instance = this;
}

void GameManager::OnDestroy() {
    // Another manager may have claimed the pointer in its own Wake by now, and clearing it then
    // would hide the live one.
    if (instance == this) instance = nullptr;
}

void GameManager::Frame() {
    // Until SetPreGameStart(true) is called, neither the retry key nor the start key does
    // anything.
    if (!PreGameStart) return;
    const engine::TouchInput& input = engine().input();
    if (input.GetKeyDown('R')) RetryBtn();
    // gamestart limits the key to one start per manager; it is set here and not inside GameStart.
    if (!gamestart && input.GetKeyDown('D')) {
        GameStart();
        gamestart = true;
    }
}

void GameManager::EndAttempt(std::string_view result) {
    if (RunSummary* summary = engine().services().Find<RunSummary>())
        summary->EndAttempt(result, engine().time().now);
}

std::string GameManager::CurrentLevelName() const {
    LevelManager* levels = LevelManager::instance;
    // A missing manager or level gives an empty name instead of an exception, so a report can
    // still be sent without one.
    LevelInfo* level = levels ? levels->CurrentLevel.Get() : nullptr;
    return level ? level->LevelName : std::string();
}

void GameManager::GameStart() {
    gamestate = GameState::GamePlay;
    Guarded(engine(), "GameManager.GameStart", [this] {
        UIManager& ui = Ui();
        Show(ui.MainMenuDailogue, false);
        Show(ui.GamePlayDailogue, true);
        Show(ui.GamePlayInputCanvas, true);
        Switcher().SwitchWeapon(0);
        Show(ui.TutorialDialogue, false);
        GameKeys& keys = Keys();
        Analytics().GameStart(keys.GetLevelNumber(), keys.GetCoins(), keys.GetLevelRepeatRate(),
                              CurrentLevelName());
    });
}

void GameManager::GameOver(float time) {
    // A repeated request replaces the pending one and restarts the delay: GameOver(3) followed one
    // second later by GameOver(2) fires three seconds after the first call. The two endings have
    // separate handles, so both can be pending at once and the state test in each routine settles
    // which one counts.
    StopRoutine(GameOverCor);
    GameOverCor = StartRoutine(GameOverRoutine(time));
}

engine::Routine GameManager::GameOverRoutine(float time) {
    co_await engine::WaitSeconds{time};
    // Tested after the wait, because the play may have ended meanwhile. If LevelComplete came
    // first the state is no longer one of these two, and this routine changes nothing.
    if (gamestate == GameState::GamePlay || gamestate == GameState::MainMenu) {
        gamestate = GameState::GameOver;
        EndAttempt("game over");
        Guarded(engine(), "GameManager.GameOver", [this] {
            UIManager& ui = Ui();
            Show(ui.GameOverDailogue, true);
            Show(ui.GamePlayInputCanvas, false);
            Show(ui.GamePlayDailogue, false);
            Switcher().StopWeapons();
            Show(ui.CurrentSelectedWeaponDialogue, false);
            GameKeys& keys = Keys();
            // Read before the increment, so the report carries the count as it stood before this
            // failure: with 0 stored, 0 is reported and 1 is saved.
            const int repeats = keys.GetLevelRepeatRate();
            Analytics().GameOver(keys.GetLevelNumber(), keys.GetCoins(), repeats, CurrentLevelName());
            keys.SetLevelRepeatRate(SaturatedIncrement(repeats));
        });
    }
    co_await engine::WaitFrame{};
}

void GameManager::LevelComplete(float time) {
    StopRoutine(LevelCompleteCor);
    LevelCompleteCor = StartRoutine(LevelCompleteRoutine(time));
}

engine::Routine GameManager::LevelCompleteRoutine(float time) {
    co_await engine::WaitSeconds{time};
    // Accepting only GamePlay means a level already lost pays nothing, and a second completion
    // cannot pay again.
    if (gamestate == GameState::GamePlay) {
        gamestate = GameState::LevelComplete;
        EndAttempt("complete");
        Guarded(engine(), "GameManager.LevelComplete", [this] {
            UIManager& ui = Ui();
            Show(ui.LevelCompleteDailogue, true);
            Show(ui.GamePlayInputCanvas, false);
            Show(ui.GamePlayDailogue, false);
            Switcher().StopWeapons();
            // The level is checked before any coins are added. Without one the payout is
            // abandoned, although the state and the screens have already changed.
            LevelInfo* level = Require(LevelManager::instance, "LevelManager").CurrentLevel.Get();
            if (!level) throw std::runtime_error("no current level to pay out");
            // For example, a draw of 7 with coin counts of 12 and 3 pays 22.
            const int award =
                engine().random().Range(5, 10) + level->EnemyCoinCount + level->BrokenStuffCoinCount;
            // Kept for NextRoutine, which runs when the stored balance already includes the award
            // and needs the amount to work back to the earlier figure.
            pretotalcoins = award;
            ui.LevelCompleteCoinText->text = std::to_string(award);
            GameCurrencyHandler& currency = Require(GameCurrencyHandler::instance, "GameCurrencyHandler");
            GameKeys& keys = Keys();
            // The award and its report land together: never coins without their level_complete.
            keys.SaveTogether([&] {
                currency.AddToCoins(award);
                currency.SaveCoins();
                CountInRun(engine(), "coinsAwarded", award);
                Show(ui.CurrentSelectedWeaponDialogue, false);
                // Placed after the payout, so the balance is read once the award is in, and before
                // the reset below, so the repeat count is still that of the finished level.
                Analytics().LevelComplete(keys.GetLevelNumber(), keys.GetCoins(), keys.GetLevelRepeatRate(),
                                          CurrentLevelName());
                keys.SetLevelRepeatRate(0);
            });
        });
    }
    co_await engine::WaitFrame{};
}

void GameManager::NextBtn() {
    // A second NextRoutine would advance the stored level twice. The flag stays set for the life
    // of this manager.
    if (NextBtnPress) return;
    NextBtnPress = true;
    StartRoutine(NextRoutine());
}

engine::Routine GameManager::NextRoutine() {
    co_await engine::WaitSeconds{0.0};
    UIManager& ui = Ui();
    SendAwardCoins(ui);
    // Both counters roll from what they show to their new values: the coin text from the balance
    // before the award up to the stored one, the award text down to 0.
    const int balance = Keys().GetCoins();
    // With a balance of 130 and an award of 22 the coin text rolls from 108 to 130 while the award
    // text rolls from 22 to 0. The floor of 0 covers a balance smaller than the award.
    const float before = static_cast<float>(std::max(0, balance - pretotalcoins));
    RollNumber(ui.CoinText, before, static_cast<float>(balance));
    RollNumber(ui.LevelCompleteCoinText, static_cast<float>(pretotalcoins), 0.0f);
    // Longer than the one-second rolls, so they can finish before the scene is left.
    co_await engine::WaitSeconds{2.5};
    if (GameCurrencyHandler* currency = GameCurrencyHandler::instance) currency->UpdateUI();
    // The new level number and position are stored before RetryBtn asks for the scene load.
    NextLevelIteration();
    RetryBtn();
}

void GameManager::SendAwardCoins(UIManager& ui) {
    // The flight is decoration: without a coin manager the level still moves on.
    CoinManager* coins = CoinManager::instance;
    if (!coins) return;
    std::vector<engine::Object*> stagingPoints;
    for (const auto& point : ui.LevelCompleteCoinAnimationPositions) stagingPoints.push_back(point.Get());
    const float speed = coins->random().Range(0.15f, 0.5f);
    // The appearing spot's world position serves as a position under the dialogue: the two agree
    // while the dialogue sits at the canvas's origin, as authored.
    coins->ClusterOfCoinsDeparture(*ui.LevelCompleteDailogue,
                                   ui.LevelCompleteCoinInitialPosition->transform().position(), stagingPoints,
                                   glm::vec3(0.0f), true, glm::vec3(200.0f), ui.CoinImage->object(),
                                   glm::vec3(0.0f), glm::vec3(100.0f), speed, false);
}

void GameManager::RollNumber(const engine::Ref<engine::Text>& text, float from, float to) {
    // The tween's callbacks run after this function has returned, so they share ownership of the
    // number instead of referring to a local.
    auto value = std::make_shared<float>(from);
    engine()
        .tweens()
        .NumberTo(
            &object(), [value] { return *value; }, [value](float v) { *value = v; }, to, 1.0f)
        .SetEase(engine::Ease::Linear)
        .OnUpdate([value, text] {
            // The text may be gone by the time an update runs, hence the check. Truncation shows
            // 21.7 as 21.
            if (engine::Text* t = text.Get()) t->text = std::to_string(static_cast<int>(std::trunc(*value)));
        });
}

void GameManager::NextLevelIteration() {
    GameKeys& keys = Keys();
    // One step: the level number, its position and a new order never land apart, or the level
    // played would stay one behind the number for ever.
    keys.SaveTogether([&] {
        const int level = keys.GetLevelNumber();
        LevelManager& levels = Require(LevelManager::instance, "LevelManager");
        const int count = static_cast<int>(levels.Levels.size());
        // Tests the level just finished, before the number moves on: with 5 levels, finishing
        // level 10 reshuffles and level 11 opens the new order. The count test also avoids a
        // remainder by zero.
        if (count > 0 && level % count == 0) levels.LevelsArrayReshuffle();
        keys.SetLevelNumber(SaturatedIncrement(level));
        const int index = keys.GetLevelNumberIndex();
        // The position runs from 1 to count and then wraps: with 5 levels, 4 becomes 5 and 5
        // becomes 1.
        keys.SetLevelNumberIndex(index >= count ? 1 : index + 1);
    });
}

void GameManager::RetryBtn() {
    // The reset comes first because it works on the managers of the scene being left.
    ResetGamePlay();
    engine().LoadScene("LoadingScene");
}

void GameManager::ResetGamePlay() {
    // A missing weapon switcher, water handler or coin manager is simply skipped here; GameKeys
    // still goes through Require.
    if (SwtichWeaponManager* switcher = SwtichWeaponManager::instance) switcher->StopWeapons();
    if (WaterHandler* water = WaterHandler::instance) water->ResetEveryThing();
    ResetEveryWeaponPool();
    if (CoinManager* coins = CoinManager::instance) coins->ResetEverything();
    Keys().SetDontDrestroyCheck(1);
}

void GameManager::CameraShake() {
    engine::Camera* camera = camera_.Get();
    if (!camera) throw std::runtime_error("GameManager has no camera to shake");
    engine::Camera& cam = *camera;
    // Tweens already on the camera, an earlier shake included, would compete with the new one for
    // its position. This has to come before the new shake is created, or that would be paused too.
    engine().tweens().PauseAll(cam.object());
    engine().tweens().ShakePosition(cam.object(), 1.0f, 2.0f, 5, 12.5f, true).SetEase(engine::Ease::Linear);
}

std::string GameManager::TimeInProperFormat(float time) {
    // Minutes and seconds of the span rounded to the millisecond; whole hours are not shown. A
    // countdown that has just passed zero reads 00:00.
    const long long ms = std::max(0LL, std::llround(static_cast<double>(time) * 1000.0));
    const long long totalSeconds = ms / 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", (totalSeconds / 60) % 60, totalSeconds % 60);
    return buf;
}

void GameManager::ExitApplication() {
    engine().RequestQuit();
}

}  // namespace game
