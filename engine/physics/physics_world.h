#pragma once
// The engine's one physics world. (Filled in by the physics module.)
namespace engine {

class Engine;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    // One fixed step: trigger-stay calls, kinematic bodies follow their transforms, the world
    // steps, dynamic bodies write back, then trigger-enter, trigger-exit and collision-enter calls.
    void Step(float dt);

private:
    Engine& engine_;
};

}  // namespace engine
