#pragma once
// Update Method pattern, batched: one manager steps every registered enemy, then every registered
// projectile, once per frame. Members are kept as handles, so a destroyed member is dropped instead
// of being called.
//
// Changes during a pass are safe: a member removed while its set is being walked (an enemy that
// dies inside its own step) is only marked, and the set is compacted once the walk ends, so every
// other member present when the pass began is still stepped exactly once, in order. A member added
// during the pass goes to the end of the set and is stepped in that same pass.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "game/flow/batch_update.h"

namespace game {

class UpdateManager : public engine::Component {
  public:
    static UpdateManager* instance() { return instance_; }

    void Wake() override;
    void Frame() override;
    void OnDestroy() override;

    // Adds to the enemy set; a member already there stays once.
    void RegisterSlicedUpdate(IBatchUpdate* slicedUpdateBehaviour);
    // Removes from the enemy set; nothing happens for a non-member.
    void DeregisterSlicedUpdate(IBatchUpdate* slicedUpdateBehaviour);
    void RegisterArrowSlicedUpdate(IBatchUpdate* slicedUpdateBehaviour);
    void DeregisterArrowSlicedUpdate(IBatchUpdate* slicedUpdateBehaviour);
    // Empties both sets.
    void clearList();

    // Members that would be stepped now (a walk over the set; for tests and benchmarks).
    size_t enemyCount() const { return enemies_.Count(); }
    size_t projectileCount() const { return projectiles_.Count(); }

  private:
    struct Member {
        IBatchUpdate* step;
        engine::Ref<engine::Component> owner;  // empty for members that are not components
        bool isComponent;
        bool removed = false;  // left during a walk; dropped when the walk ends
    };
    struct Set {
        std::vector<Member> members;
        int walking = 0;  // passes under way over this set
        bool holes = false;
        size_t Count() const;  // members still in, destroyed ones not counted
        void Compact();
    };
    static void Add(Set& set, IBatchUpdate* member);
    static void Remove(Set& set, IBatchUpdate* member);
    static void Step(Set& set);

    static inline UpdateManager* instance_ = nullptr;
    Set enemies_;
    Set projectiles_;
};

}  // namespace game
