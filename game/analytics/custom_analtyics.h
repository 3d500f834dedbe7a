#pragma once
// Turns the three moments of a play into one event for each of the four analytics SDKs.
#include <string>

#include "engine/core/component.h"

namespace game {

class CustomAnaltyics : public engine::Component {
  public:
    static inline CustomAnaltyics* instance = nullptr;

    void Wake() override;
    void OnDestroy() override;

    void GameStart(int level, int coin, int attemptNum, const std::string& LevelName);
    void GameOver(int level, int coin, int attemptNum, const std::string& LevelName);
    void LevelComplete(int level, int coin, int attemptNum, const std::string& LevelName);

  private:
    enum class Moment { Start, Over, Complete };
    // Sends the event to the social, game-analytics, attribution and publisher SDKs, in that
    // order; a failure stops the SDKs after it from receiving this event.
    void Send(Moment moment, int level, int coin, int attemptNum, const std::string& levelName);
};

}  // namespace game
