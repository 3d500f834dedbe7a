#include "engine/tween/tweens.h"

namespace engine {

Tweens::Tweens(Engine& engine) : engine_(engine) {}
Tweens::~Tweens() = default;
void Tweens::Advance(float) { (void)engine_; }

}  // namespace engine
