/*
 * Polls GameKeys on each Frame call and switches the notice object to match, doing nothing while
 * no notice is set.
 */
#include "game/interface/save_notice.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "game/flow/game_keys.h"

namespace game {
namespace {
const engine::Registration<SaveNotice> kRegistration("SaveNotice",
                                                     [](auto& t) { t.Field("notice", &SaveNotice::notice); });
}  // namespace

void SaveNotice::Frame() {
    engine::Object* shown = notice.Get();
    if (!shown) return;
    // Without a GameKeys instance this is false, so a visible notice is hidden.
    const bool unsaved = GameKeys::instance && GameKeys::instance->HasUnsavedProgress();
    if (shown->activeSelf() != unsaved) shown->SetActive(unsaved);
}

}  // namespace game
