#pragma once
// The persistent root: on the first gameplay load of a run it (with the pooled managers under it)
// survives every later scene load; a reloaded scene's copy stays an ordinary object.
#include "engine/core/component.h"

namespace game {

class DontDestoryOnLoadManager : public engine::Component {
  public:
    void FirstFrame() override;
};

}  // namespace game
