#pragma once
// The heads-up notice that progress is not being saved: shown while the store holds writes it could
// not make (a full disk, a file that may not be written), hidden again once they have landed.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class SaveNotice : public engine::Component {
  public:
    // The notice shown while progress is unsaved; a child, since this object keeps watching.
    engine::Ref<engine::Object> notice;

    void Frame() override;
};

}  // namespace game
