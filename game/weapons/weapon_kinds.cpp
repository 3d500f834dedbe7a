#include "game/weapons/weapon_kinds.h"

#include <array>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "game/flow/require.h"
#include "game/weapons/arrows_manager.h"
#include "game/weapons/grenade_manager.h"
#include "game/weapons/nuke_manager.h"
#include "game/weapons/sword_manager.h"
#include "game/weapons/weapon_manager.h"

namespace game {
namespace {

template <class M>
WeaponManager* Live() {
    return M::instance;
}

// Indexed by Weapon_. The turn and tap values are the fire patterns of the rotation: the arrows
// and grenades stream at once; the sword strikes 1 s into its period and every 2.5 s; the nuke
// drops at once and every 4 s.
constexpr std::array<WeaponKind, 4> kKinds{{
    {.weapon = Weapon::Arrow,
     .name = "Arrow",
     .tag = "Arrow",
     .managerName = "ArrowsManager",
     .manager = &Live<ArrowsManager>,
     .turnTap = std::nullopt,
     .tapRepeat = std::nullopt},
    {.weapon = Weapon::Sword,
     .name = "Sword",
     .tag = "Sword",
     .managerName = "SwordManager",
     .manager = &Live<SwordManager>,
     .turnTap = 1.0f,
     .tapRepeat = 2.5f},
    {.weapon = Weapon::Nuke,
     .name = "Nuke",
     .tag = "Nuke",
     .managerName = "NukeManager",
     .manager = &Live<NukeManager>,
     .turnTap = 0.0f,
     .tapRepeat = 4.0f},
    {.weapon = Weapon::Grenade,
     .name = "Grenade",
     .tag = "Grenade",
     .managerName = "GrenadeManager",
     .manager = &Live<GrenadeManager>,
     .turnTap = std::nullopt,
     .tapRepeat = std::nullopt},
}};

constexpr bool RowsInEnumOrder() {
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<size_t>(kKinds[i].weapon) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "the weapon table is indexed by Weapon_");

// Once per row and run: a weapon that is not built yet was asked to do something.
void NoteNotBuilt(const WeaponKind& kind) {
    static std::array<bool, kKinds.size()> noted{};
    bool& done = noted[static_cast<size_t>(kind.weapon)];
    if (done) return;
    done = true;
    spdlog::warn("the {} is not built yet: its launches, turns and purchases do nothing", kind.name);
}

// The live manager, or nullptr when the weapon is not built or its manager is not in the scene.
WeaponManager* Present(const WeaponKind& kind) {
    return kind.built() ? kind.manager() : nullptr;
}

}  // namespace

std::span<const WeaponKind> WeaponKinds() {
    return kKinds;
}

const WeaponKind* FindWeaponKind(int w) {
    if (w < 0 || w >= static_cast<int>(kKinds.size())) return nullptr;
    return &kKinds[static_cast<size_t>(w)];
}

void WeaponKind::Launch(PlayerController& PC) const {
    if (!built()) return NoteNotBuilt(*this);
    Require(manager(), managerName).LaunchBy(&PC);
}

void WeaponKind::StartTurn(PlayerController& PC) const {
    if (!built()) return NoteNotBuilt(*this);
    WeaponManager& m = Require(manager(), managerName);
    if (turnTap)
        m.TapToLaunch(*turnTap);
    else
        m.LaunchBy(&PC);
}

void WeaponKind::Stop() const {
    if (WeaponManager* m = Present(*this)) m->StopEveryCor();
}

void WeaponKind::ResetPool() const {
    if (WeaponManager* m = Present(*this)) m->ResetPool();
}

void WeaponKind::Buy(int balance) const {
    if (!built()) return NoteNotBuilt(*this);
    if (WeaponManager* m = manager()) m->BuyWithCoins(balance);
}

void StopEveryWeapon() {
    for (const WeaponKind& kind : kKinds) kind.Stop();
}

void ResetEveryWeaponPool() {
    for (const WeaponKind& kind : kKinds) kind.ResetPool();
}

bool HasWeaponTag(const engine::Object& o) {
    for (const WeaponKind& kind : kKinds)
        if (o.CompareTag(kind.tag)) return true;
    return false;
}

}  // namespace game
