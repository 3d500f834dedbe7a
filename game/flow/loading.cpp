/*
 * Loads a scene through two chained routines: the first begins the load and stores it in
 * asyncOperation, the second polls it each frame to fill the bar and permit activation.
 */
#include "game/flow/loading.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "game/flow/game_constraints.h"

namespace game {
namespace {
const engine::Registration<Loading> kRegistration("Loading", [](auto& t) {
    t.Field("SceneToLoad", &Loading::SceneToLoad);
    t.Field("FillBar", &Loading::FillBar);
    t.Field("FirstScene", &Loading::FirstScene);
    t.Operation("LoadGamePlayScene", &Loading::LoadGamePlayScene);
});
}  // namespace

void Loading::Wake() {
    StartRoutine(LoadRoutine());
    if (FirstScene) engine().store().SetInt(GameConstraints::DontDestroyCheck, 0);
}

engine::Routine Loading::LoadRoutine() {
    co_await engine::WaitSeconds{0.0};
    asyncOperation = engine().LoadSceneAsync(SceneToLoad);
    LoadGamePlayScene();
}

void Loading::LoadGamePlayScene() {
    if (asyncOperation) StartRoutine(ProgressRoutine());
}

engine::Routine Loading::ProgressRoutine() {
    // A shared copy keeps this load alive across the waits, even if asyncOperation is replaced.
    const std::shared_ptr<engine::AsyncSceneLoad> load = asyncOperation;
    while (!load->isDone()) {
        FillBar->fillAmount = load->progress();
        // Activation is permitted from 0.9 on, not at 1; the loop then continues until the load
        // reports done.
        if (load->progress() >= 0.9f) load->allowSceneActivation = true;
        co_await engine::WaitFrame{};
    }
}

}  // namespace game
