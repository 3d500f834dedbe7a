#pragma once
// Update Method pattern, batched: one manager steps every registered enemy, then every registered
// projectile, once per frame. Members are kept as handles, so a destroyed member is dropped instead
// of being called.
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

    size_t enemyCount() const { return enemies_.size(); }
    size_t projectileCount() const { return projectiles_.size(); }

  private:
    struct Member {
        IBatchUpdate* step;
        engine::Ref<engine::Component> owner;  // empty for members that are not components
        bool isComponent;
    };
    using Set = std::vector<Member>;
    static void Add(Set& set, IBatchUpdate* member);
    static void Remove(Set& set, IBatchUpdate* member);
    static void Step(Set& set);

    static inline UpdateManager* instance_ = nullptr;
    Set enemies_;
    Set projectiles_;
};

}  // namespace game
