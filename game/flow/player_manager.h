#pragma once
// The registry through which weapons, enemies and the hit volume reach the player.
#include "engine/core/component.h"

namespace game {

class PlayerManager : public engine::Component {
public:
    static inline PlayerManager* instance = nullptr;

    void Wake() override;
    void OnDestroy() override;
};

}  // namespace game
