#pragma once
// The registry through which weapons, enemies and the hit volume reach the player.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class PlayerController;

class PlayerManager : public engine::Component {
  public:
    static inline PlayerManager* instance = nullptr;
    engine::Ref<PlayerController> CurrentPlayer;

    // The current player of the live scene; throws when there is none.
    static PlayerController& Current();

    void Wake() override;
    void OnDestroy() override;
};

}  // namespace game
