#pragma once
// The weapon-manager family. Each weapon has one manager: a singleton that survives scene reloads
// (the pooled-manager rule), builds its Object Pool once and hands it out as a ring, runs one launch
// routine and one tap routine that each restart or stop, resets its pool before a reload and sells
// its weapon. The plumbing lives here; what tells the weapons apart is their row of the weapon
// table (weapon_kinds.h) and the few overrides below.
//
// Ring pools have no idle check: the oldest object is taken again whatever it is doing, so a
// member's launch must reset everything a previous flight may have left on it.
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/identity.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/flow/pooled_manager.h"
#include "game/weapons/weapon.h"

namespace game {

class PlayerController;
struct WeaponKind;

class WeaponManager : public engine::Component {
  public:
    explicit WeaponManager(Weapon::Weapon_ weapon) : weapon_(weapon) {}

    Weapon::Weapon_ weapon() const { return weapon_; }
    // This weapon's row of the weapon table.
    const WeaponKind& Kind() const;

    // The player's launch of this weapon (ArrowLaunch, SwordLaunch, ...): restarts the launch
    // routine, which begins one frame later.
    void LaunchBy(PlayerController* PC);
    // After `time` s asks the current player to launch its selected weapon; a weapon whose row
    // re-arms the tap asks again after each launch until stopped.
    void TapToLaunch(float time);
    // Stops the launch and the tap routine; members add what they hide when the weapons stop.
    virtual void StopEveryCor();
    void StopLaunchCor();
    void StopTapLaunchCor();
    // Puts the pool back before the gameplay scene is reloaded (ResetArrows, ResetSword, ...).
    virtual void ResetPool() = 0;
    // The buy rule of every member: nothing if the weapon is owned or `balance` (the coin balance)
    // is below its price; otherwise marks it owned, adds it to the loadout, takes the price off
    // the coins.
    void BuyWithCoins(int balance);

    bool launchRunning() const { return LaunchCor.running(); }
    bool tapRunning() const { return TapLaunchCor.running(); }

  protected:
    // Wake of a member that claimed the singleton: builds its pool.
    virtual void CreatePool() = 0;
    // The launch routine proper; the player is gone when its scene is.
    virtual engine::Routine DelayLaunch(engine::Ref<PlayerController> PC) = 0;

    // The transform every launch leaves from: the player's first launch point.
    static engine::Transform& LaunchOrigin(PlayerController& PC);
    // Euler degrees of `t` with the yaw moved by a random amount in [-degrees, degrees].
    glm::vec3 SpreadYaw(const engine::Transform& t, float degrees);

    // Ring pools. `size` inactive copies of `prefab` under this manager; `prefabField` names the
    // template in errors.
    template <class T>
    void CreateRing(std::vector<engine::Ref<T>>& pool, const engine::Ref<T>& prefab, int size,
                    const char* prefabField);
    // The object at the cursor, whatever it is doing; the cursor moves on and wraps to 0.
    template <class T>
    T& NextOfRing(std::vector<engine::Ref<T>>& pool, const char* what);
    // Every object reset, parked under this manager and deactivated; the cursor stays.
    template <class T>
    void ResetRing(std::vector<engine::Ref<T>>& pool);
    // Index of the next pool object to hand out.
    int RingCursor = 0;

  private:
    engine::Routine DelayTapToLaunch(float time);

    Weapon::Weapon_ weapon_;
    engine::RoutineHandle LaunchCor;
    engine::RoutineHandle TapLaunchCor;
};

// A member's class-wide `instance`: claimed at wake through the pooled-manager rule (a copy in a
// reloaded scene removes itself and builds nothing), cleared when its holder goes.
template <class Derived>
class WeaponManagerOf : public WeaponManager {
  public:
    static inline Derived* instance = nullptr;

    void Wake() override {
        if (!ClaimPooledManager(*this)) return;
        instance = static_cast<Derived*>(this);
        CreatePool();
    }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

  protected:
    using WeaponManager::WeaponManager;
};

template <class T>
void WeaponManager::CreateRing(std::vector<engine::Ref<T>>& pool, const engine::Ref<T>& prefab, int size,
                               const char* prefabField) {
    pool.clear();
    T* original = prefab.Get();
    if (!original) throw std::runtime_error(std::string(TypeName()) + " has no " + prefabField);
    const engine::Object& source = original->object();
    pool.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        engine::Object& copy =
            engine().Instantiate(source, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &object());
        copy.SetActive(false);
        pool.emplace_back(copy.template GetComponent<T>());
    }
}

template <class T>
T& WeaponManager::NextOfRing(std::vector<engine::Ref<T>>& pool, const char* what) {
    if (pool.empty()) throw std::runtime_error(std::string("the ") + what + " pool is empty");
    if (RingCursor < 0 || RingCursor >= static_cast<int>(pool.size())) RingCursor = 0;
    T* next = pool[static_cast<size_t>(RingCursor)].Get();
    RingCursor += 1;
    if (RingCursor >= static_cast<int>(pool.size())) RingCursor = 0;
    if (!next) throw std::runtime_error(std::string("a pooled ") + what + " was destroyed");
    return *next;
}

template <class T>
void WeaponManager::ResetRing(std::vector<engine::Ref<T>>& pool) {
    for (auto& ref : pool) {
        T* item = ref.Get();
        if (!item) continue;
        item->ResetMe();
        item->object().SetParent(&object(), true);
        item->object().SetActive(false);
    }
}

}  // namespace game
