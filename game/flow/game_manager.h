#pragma once
// The hub of one play of a level: its state, the start of play, the two ends with their screens,
// award and reports, and the Next and Retry paths that reload the game.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {
class Camera;
class Text;
}  // namespace engine

namespace game {

class SwtichWeaponManager;
class CustomEnemyGenerator;
class UIManager;

class GameManager : public engine::Component {
  public:
    // Scoped, so the states do not clash with the GameOver and LevelComplete requests.
    enum class GameState : int32_t { MainMenu = 0, GamePlay = 1, GameOver = 2, LevelComplete = 3 };

    GameState gamestate = GameState::MainMenu;
    static inline GameManager* instance = nullptr;
    engine::Ref<engine::Camera> camera_;
    engine::Ref<engine::Object> BreakParticlePrefab;
    // Scripted generators of the level; each adds itself when it wakes.
    std::vector<CustomEnemyGenerator*> EnemyGenerator;
    engine::Ref<SwtichWeaponManager> SWM;

    void Wake() override;
    void Frame() override;
    void OnDestroy() override;

    void SetMainMenuState() { gamestate = GameState::MainMenu; }
    void SetGamePlayState() { gamestate = GameState::GamePlay; }
    void SetGameOverState() { gamestate = GameState::GameOver; }
    void SetLevelCompleteState() { gamestate = GameState::LevelComplete; }
    bool IsMainMenuState() const { return gamestate == GameState::MainMenu; }
    bool IsGamePlayState() const { return gamestate == GameState::GamePlay; }
    bool IsGameOverState() const { return gamestate == GameState::GameOver; }
    bool IsLevelCompleteState() const { return gamestate == GameState::LevelComplete; }

    // Turns the start key into play.
    void GameStart();
    // Shows the game-over screen after `time` seconds unless the play already ended otherwise.
    void GameOver(float time);
    // Shows the level-complete screen with its award after `time` seconds, only from play.
    void LevelComplete(float time);
    void SetPreGameStart(bool value) { PreGameStart = value; }
    // Resets the pooled managers and reloads the game through "LoadingScene".
    void RetryBtn();
    void ResetGamePlay();
    // Flies the award coins, rolls the counters and moves on to the next level (first press only).
    void NextBtn();
    // Advances the stored level number and position, reshuffling after each full pass.
    void NextLevelIteration();
    void CameraShake();
    // "mm:ss" of the minutes and seconds of `time` (hours not shown).
    static std::string TimeInProperFormat(float time);
    void ExitApplication();

    int pretotalcoinsForTests() const { return pretotalcoins; }

  private:
    engine::Routine GameOverRoutine(float time);
    engine::Routine LevelCompleteRoutine(float time);
    engine::Routine NextRoutine();
    // The award's coins fly from the level-complete screen to the heads-up coin image.
    void SendAwardCoins(UIManager& ui);
    // Counts a text from one number to another over 1 s, showing whole numbers.
    void RollNumber(const engine::Ref<engine::Text>& text, float from, float to);
    std::string CurrentLevelName() const;
    // Closes the run summary's attempt, when a summary is kept.
    void EndAttempt(std::string_view result);

    int pretotalcoins = 0;
    engine::RoutineHandle GameOverCor;
    engine::RoutineHandle LevelCompleteCor;
    bool PreGameStart = false;
    bool gamestart = false;
    bool NextBtnPress = false;
};

}  // namespace game
