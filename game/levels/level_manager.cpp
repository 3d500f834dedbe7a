/*
 * Turns a stored order of level templates into the level that is played. On the first frame the
 * order kept in GameKeys is checked and applied to Levels, then the template at the stored
 * position is copied under a common parent, its enemies are created and sent, and the interface is
 * set for a first or later level. Applying an order also renames the templates after their
 * authored indices. LevelsArrayReshuffle reads those names back to store the next pass's order, so
 * it depends on the order having been applied first.
 */
#include "game/levels/level_manager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/analytics/caught_failures.h"
#include "game/analytics/run_summary.h"
#include "game/environment/fragment_setup.h"
#include "game/flow/game_keys.h"
#include "game/flow/require.h"
#include "game/interface/ui_manager.h"
#include "game/interface/weapon_selection_ui_manager.h"
#include "game/levels/level_info.h"

namespace game {
namespace {
const engine::Registration<LevelManager> kRegistration("LevelManager", [](auto& t) {
    t.Field("Levels", &LevelManager::Levels);
    t.Field("TestLevel", &LevelManager::TestLevel);
    t.Field("levelnumber", &LevelManager::levelnumber);
    t.Operation("StartLevel", &LevelManager::StartLevel);
    t.Operation("NormalLevelStart", &LevelManager::NormalLevelStart);
});

GameKeys& Keys() {
    return Require(GameKeys::instance, "GameKeys");
}

// The shop's first-purchase tutorial lifts its button this long after the level starts.
constexpr float kShopTutorialDelay = 0.25f;

// Pooled projectiles that leave the level are parked out of the physics world: the box around
// the level's fixed solids (its ground and fences), grown by a margin wider than a grenade's
// blast. Nothing bounds it from above: a high lob comes back down.
constexpr float kParkMargin = 10.0f;
constexpr float kNoCeiling = 1.0e6f;

// Joins the world boxes of the level's fixed solids. The first collider found sets the box instead
// of widening it, so the box's initial corners don't count. Solids spanning x from -20 to 5 and
// from 0 to 30 give -20 to 30; the margin is passed on separately.
void SetLevelBounds(engine::Engine& engine, const engine::Object& level) {
    bool any = false;
    engine::WorldBox box;
    for (const engine::Collider* c : level.GetComponentsInChildren<engine::Collider>(false)) {
        // Triggers aren't solid, and a rigid body on the object or above it marks something that
        // may move. Either would stretch the box beyond the fixed surroundings.
        if (c->isTrigger || !c->isActiveAndEnabled() || c->object().GetComponentInParent<engine::RigidBody>())
            continue;
        const engine::WorldBox b = c->WorldBounds();
        box.min = any ? glm::min(box.min, b.min) : b.min;
        box.max = any ? glm::max(box.max, b.max) : b.max;
        any = true;
    }
    // With no fixed solid there is no box to set, and bounds from an earlier level must not stay
    // in force.
    if (!any) {
        engine.physics().ClearActiveBounds();
        return;
    }
    box.max.y = kNoCeiling;
    engine.physics().SetActiveBounds(box.min, box.max, kParkMargin);
}

// Whether the entries name every position 0 to size - 1 once.
bool IsPermutation(const std::vector<int32_t>& entries) {
    // With n entries, each in range and none repeated, every position must occur, so no final
    // count is needed. {2, 0, 1} passes, {0, 0, 2} fails at the second 0, and an entry of -1 fails
    // the range test.
    std::vector<bool> seen(entries.size(), false);
    for (int32_t index : entries) {
        if (index < 0 || static_cast<size_t>(index) >= entries.size() || seen[static_cast<size_t>(index)])
            return false;
        seen[static_cast<size_t>(index)] = true;
    }
    return true;
}

LevelRandomization IdentityOrder(size_t count) {
    LevelRandomization r;
    for (size_t i = 0; i < count; ++i) r.order.push_back(static_cast<int32_t>(i));
    return r;
}
}  // namespace

void LevelManager::Wake() {
    instance = this;
    InstallFragmentSetUp(engine());
    // Started levels are attached to this object, so it has to exist before NormalLevelStart runs.
    engine::Object& parent = engine().CreateObject("Level Parent");
    parent.transform().SetPosition(glm::vec3(0.0f));
    parent.transform().SetEulerAngles(glm::vec3(0.0f));
    LevelParent = &parent;
}

void LevelManager::OnDestroy() {
    // If another manager has already taken over instance, its registration must survive this one's
    // removal.
    if (instance == this) instance = nullptr;
}

void LevelManager::FirstFrame() {
    // The program's choice overrides the scene's own test fields and must be written before
    // StartLevel, which leads to the code that reads them.
    if (const LevelChoice* choice = engine().services().Find<LevelChoice>()) {
        TestLevel = true;
        levelnumber = choice->position;
    }
    StartLevel();
}

void LevelManager::StartLevel() {
    // The order comes first because NormalLevelStart picks its template by position in Levels.
    CheckRandamizationOrderStatus();
    NormalLevelStart();
}

void LevelManager::CheckRandamizationOrderStatus() {
    static constexpr const char* kWhere = "LevelManager.CheckRandamizationOrderStatus";
    const bool applied = Guarded(engine(), kWhere, [this] {
        GameKeys& keys = Keys();
        if (!keys.LevelRandomizationOrderHasKey())
            keys.SetLevelRandomizationOrder(IdentityOrder(Levels.size()));
        LevelRandomization order = keys.GetLevelRandomizationOrder();
        // An order stored for fewer templates starts over: 10 entries for 12 levels become 0 to
        // 11. This also keeps the reads in CheckOrder and ApplyOrder in range. A longer order is
        // accepted and its surplus entries are ignored.
        if (order.order.size() < Levels.size()) {
            order = IdentityOrder(Levels.size());
            keys.SetLevelRandomizationOrder(order);
        }
        // Checked as a whole before anything moves, so a rejected order leaves Levels untouched
        // for the fallback below.
        CheckOrder(order);
        ApplyOrder(order);
    });
    if (applied || !GameKeys::instance) return;
    // A stored order that cannot be used (reported above) stays unusable: the reshuffle at the end
    // of the pass would fail on it for ever. The authored order takes its place.
    Guarded(engine(), kWhere, [this] {
        const LevelRandomization authored = IdentityOrder(Levels.size());
        Keys().SetLevelRandomizationOrder(authored);
        ApplyOrder(authored);
        spdlog::warn("the stored level order was replaced by the authored order");
    });
}

void LevelManager::CheckOrder(const LevelRandomization& order) const {
    // Each level once: an order that repeats one leaves another out of every later pass.
    std::vector<bool> seen(Levels.size(), false);
    // For four levels, {2, 0, 2, 1} throws at position 2, where level 2 turns up again. The caller
    // has made sure that there are enough entries.
    for (size_t p = 0; p < Levels.size(); ++p) {
        const int32_t index = order.order[p];
        if (index < 0 || index >= static_cast<int32_t>(Levels.size()))
            throw std::out_of_range("stored level order names level " + std::to_string(index) + " of " +
                                    std::to_string(Levels.size()));
        if (seen[static_cast<size_t>(index)])
            throw std::invalid_argument("stored level order names level " + std::to_string(index) + " twice");
        seen[static_cast<size_t>(index)] = true;
    }
}

void LevelManager::ApplyOrder(const LevelRandomization& order) {
    // The entries index the list as it was before the call, so reading from Levels while
    // overwriting it would pick wrong templates. Order {2, 0, 1} turns A, B, C into C, A, B, named
    // "2", "0" and "1".
    const std::vector<engine::Ref<LevelInfo>> authored = Levels;
    for (size_t p = 0; p < Levels.size(); ++p) {
        const auto index = static_cast<size_t>(order.order[p]);
        Levels[p] = authored[index];
        Levels[p]->object().name = std::to_string(index);
    }
}

void LevelManager::NormalLevelStart() {
    GameKeys& keys = Keys();
    const int level = keys.GetLevelNumber();
    int index = keys.GetLevelNumberIndex();
    const int count = static_cast<int>(Levels.size());
    if (count == 0) throw std::runtime_error("LevelManager has no level templates");
    // The stored index counts from 1. With 10 templates a stored 12 is written back as 10 and
    // plays position 9; an index of 0 plays position 0 just as 1 does.
    if (index > count) {
        keys.SetLevelNumberIndex(count);
        index = count;
    }
    int position = std::max(index - 1, 0);
    int shown = std::max(level, 1);
    bool firstLevel = level <= 1;
    // levelnumber counts from 0 and replaces the stored progress: 3 plays position 3 and is shown
    // as level 4. Negative values act as 0. A number past the end throws instead of being clamped.
    if (TestLevel) {
        position = std::max(levelnumber, 0);
        if (position >= count)
            throw std::out_of_range("test level " + std::to_string(position) + " is past the " +
                                    std::to_string(count) + " level templates");
        shown = std::max(levelnumber, 0) + 1;
        firstLevel = levelnumber <= 0;
    }

    engine::Object& copy = engine().Instantiate(Levels[static_cast<size_t>(position)]->object(),
                                                glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    copy.transform().SetPosition(glm::vec3(0.0f));
    copy.transform().SetEulerAngles(glm::vec3(0.0f));
    copy.transform().localScale = glm::vec3(1.0f);
    LevelInfo* info = copy.GetComponent<LevelInfo>();
    if (!info) throw std::runtime_error("level template '" + copy.name + "' has no LevelInfo");
    CurrentLevel = info;
    if (RunSummary* summary = engine().services().Find<RunSummary>())
        summary->BeginAttempt(info->LevelName, shown, engine().time().now);
    copy.transform().SetParent(&LevelParent->transform());
    copy.SetActive(true);
    // Has to follow SetActive: colliders of an inactive copy fail the isActiveAndEnabled test and
    // would give no bounds.
    SetLevelBounds(engine(), copy);
    // The wave can be sent only after its enemies have been created.
    info->createEnemies();
    info->SendWithWave();

    UIManager& ui = Require(UIManager::instance, "UIManager");
    ui.SetLevelNumberText(shown);
    if (firstLevel) {
        Show(ui.TutorialDialogue, true);
        ui.TutorialSwipeImage->object().SetActive(true);
        Show(ui.WeaponSelectionUIDialogue, false);
        ui.MainMenuTapToStartText->text = "SWIPE AROUND AND KILL ENEMY";
        return;
    }
    // A stored 0 means the first purchase is still to come. The same flag decides whether the
    // tutorial dialogue shows on later levels; a missing shop is logged and the rest of the setup
    // goes on.
    const bool firstPurchasePending = keys.GetFirstWeaponBuyTutorialCheck() == 0;
    if (firstPurchasePending) {
        if (WeaponSelectionUIManager* shop = WeaponSelectionUIManager::instance)
            shop->ForceFullTutoriaDelay(true, kShopTutorialDelay);
        else
            spdlog::error(
                "no WeaponSelectionUIManager in the scene: the first-purchase tutorial cannot lift a button");
    }
    Show(ui.TutorialDialogue, firstPurchasePending);
    Show(ui.WeaponSelectionUIDialogue, true);
    ui.MainMenuTapToStartText->text = "TAP TO START";
}

void LevelManager::LevelsArrayReshuffle() {
    const int count = static_cast<int>(Levels.size());
    for (int i = 0; i < count; ++i) {
        // Swaps position i with one drawn from i to count - 1, so places already settled stay put.
        // The upper end must be exclusive because j indexes Levels.
        const int j = engine().random().Range(i, count);
        std::swap(Levels[static_cast<size_t>(i)], Levels[static_cast<size_t>(j)]);
    }
    GameKeys& keys = Keys();
    LevelRandomization order = keys.GetLevelRandomizationOrder();
    if (order.order.size() < Levels.size()) order.order.resize(Levels.size(), 0);
    std::vector<int32_t> drawn(Levels.size());
    for (int i = 0; i < count; ++i) {
        std::string digits;
        for (char ch : Levels[static_cast<size_t>(i)]->object().name)
            if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
        // Stays -1 when the name has no digits or its number overflows, which makes IsPermutation
        // reject the draw. Digits are joined across the name, so "7" gives 7 but "Level 3 (1)"
        // gives 31.
        int32_t index = -1;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        drawn[static_cast<size_t>(i)] =
            ec == std::errc() && end == digits.data() + digits.size() ? index : -1;
    }
    // The names carry the authored indices only once the stored order was applied; names that do
    // not (the order was never applied) would store levels twice and leave others out for ever.
    if (!IsPermutation(drawn)) {
        spdlog::warn("the level names hold no authored order; the next pass takes a fresh shuffle");
        // Shuffles plain indices instead of names. This draw goes to the store and doesn't
        // rearrange Levels to match.
        for (int i = 0; i < count; ++i) drawn[static_cast<size_t>(i)] = i;
        for (int i = 0; i < count; ++i)
            std::swap(drawn[static_cast<size_t>(i)],
                      drawn[static_cast<size_t>(engine().random().Range(i, count))]);
    }
    // Overwrites the first count entries; a longer stored order keeps its tail. Templates named
    // "1", "2", "0" are stored as {1, 2, 0}.
    std::copy(drawn.begin(), drawn.end(), order.order.begin());
    keys.SetLevelRandomizationOrder(order);
}

}  // namespace game
