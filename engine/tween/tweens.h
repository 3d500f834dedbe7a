#pragma once
// All running tweens, advanced by game time in phase 7. (Filled in by the tween module.)
namespace engine {

class Engine;

class Tweens {
public:
    explicit Tweens(Engine& engine);
    ~Tweens();
    void Advance(float dt);

private:
    Engine& engine_;
};

}  // namespace engine
