#pragma once
// Loads a scene asynchronously behind a progress bar; the first scene's copy also marks the run's
// first gameplay load ("DontDestroyCheck" = 0).
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/scene.h"

namespace engine {
class Image;
}

namespace game {

class Loading : public engine::Component {
  public:
    std::string SceneToLoad = "Gameplay";
    engine::Ref<engine::Image> FillBar;
    bool FirstScene = false;

    void Wake() override;
    // Starts the progress routine for the load already begun.
    void LoadGamePlayScene();

  private:
    engine::Routine LoadRoutine();
    engine::Routine ProgressRoutine();

    std::shared_ptr<engine::AsyncSceneLoad> asyncOperation;
};

}  // namespace game
