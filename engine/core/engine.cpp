/*
 * Runs the game frame by frame, deciding when components are woken, enabled, called and destroyed,
 * and when routines resume. An object tree enters through MakeLive, which numbers and indexes its
 * components, then Wake, which makes the wake and enable calls. Enabled components join the call
 * lists and queue for a first-frame call, without which Walk skips them. Destruction makes the
 * disable and destroy calls at once but leaves the memory until FlushDestroyed, so plain pointers
 * held during a frame stay readable. Component calls go through SafeCall, and loops around them
 * walk by index because such calls may add to the lists.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/content/content_library.h"
#include "engine/core/object_copy.h"
#include "engine/core/type_registry.h"
#include "engine/input/touch_input.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tweens.h"

namespace engine {
namespace {
Engine* gCurrent = nullptr;
constexpr int kMaxPhysicsSteps = 5;
// Caps a long stall: a real gap of 0.5 s moves game time on by only 0.1 s.
constexpr float kMaxFrameStep = 0.1f;
// Room taken with the engine so that lists kept for the whole game do not grow mid-game. A
// demolition starts a delayed step on each of its fragments, a few hundred at once at most.
constexpr size_t kRoutinesAhead = 1024;
// Surviving roots: the pooled managers and the few objects they let loose at the top.
constexpr size_t kSurvivorsAhead = 64;
// A loaded scene's roots beside its own: objects made or let loose at the top while it runs.
constexpr size_t kRootsAhead = 256;
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(options), random_(options.seed), scene_(std::make_unique<Scene>("(empty)")) {
    // Set before the facilities are built, so Current() already gives this engine while their
    // constructors run.
    gCurrent = this;
    physics_ = std::make_unique<PhysicsWorld>(*this);
    tweens_ = std::make_unique<Tweens>(*this);
    input_ = std::make_unique<TouchInput>();
    routines_.reserve(kRoutinesAhead);
    survivors_.roots_.reserve(kSurvivorsAhead);
}

Engine::~Engine() {
    // Tear down scene objects first so their components can still reach the facilities.
    for (Scene* s : {scene_.get(), &survivors_})
        for (auto& root : s->roots_)
            if (root->alive()) DestroyNow(*root);
    // Destroying a coroutine runs the destructors of its locals, so this happens while the objects
    // and facilities still exist.
    for (auto& rec : routines_)
        if (rec->coroutine) rec->coroutine.destroy(), rec->coroutine = nullptr;
    routines_.clear();
    index_.Clear();
    frameCalls_.clear();
    lateCalls_.clear();
    components_.clear();
    // The roots own the components that the lists above point to, so they go after those lists.
    scene_->roots_.clear();
    survivors_.roots_.clear();
    destroyedComponents_.clear();
    destroyedObjects_.clear();
    tweens_.reset();
    physics_.reset();
    // Another engine may have become current meanwhile; it then stays so.
    if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::Current() {
    return gCurrent;
}

KeyValueStore& Engine::store() const {
    if (!store_) throw std::logic_error("no save store was set on the engine");
    return *store_;
}

ContentLibrary& Engine::content() const {
    if (!content_) throw std::logic_error("no content folder was set on the engine");
    return *content_;
}

// The whole frame, in order.
void Engine::RunFrame(float realDelta) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point frameStart = Clock::now();
    gCurrent = this;
    // A real step of zero or less selects the fixed step from the options, which is not capped.
    time_.unscaledDelta = realDelta > 0.0f ? std::min(realDelta, kMaxFrameStep) : options_.fixedFrameStep;
    time_.delta = time_.unscaledDelta;
    time_.now += time_.delta;
    ++time_.frame;

    input_->Latch();  // 1. input
    // Comes before WakePending, so components of a scene loaded here get their first-frame call,
    // and then their frame calls, in this same frame.
    ChangeScene();    // 2. scene change
    WakePending();    // 3. first-frame calls of components woken since the last frame

    // 4. physics: fixed steps of game time
    const Clock::time_point physicsStart = Clock::now();
    physicsAccumulator_ += time_.delta;
    // The tolerance keeps rounding from costing a step: with a fixed step of 0.02, an accumulated
    // 0.0199995 still counts as one. What is left over carries into the next frame.
    for (int steps = 0; physicsAccumulator_ >= time_.fixedDelta - 1e-6f; ++steps) {
        // Reached only when a further step is due after five have run.
        if (steps == kMaxPhysicsSteps) {
            physicsAccumulator_ = 0.0f;  // too far behind: drop the backlog
            break;
        }
        physics_->Step(time_.fixedDelta);
        physicsAccumulator_ -= time_.fixedDelta;
    }
    cost_.physics = std::chrono::duration<double>(Clock::now() - physicsStart).count();

    // 5. frame calls, in creation order (components added meanwhile wait for their first frame)
    Walk(frameCalls_, false);
    RunRoutines();                  // 6. delayed routines whose wait has ended
    tweens_->Advance(time_.delta);  // 7. tweens
    Walk(lateCalls_, true);         // 8. late frame calls
    FlushDestroyed();               // 9. deferred destruction
    cost_.frame = std::chrono::duration<double>(Clock::now() - frameStart).count();
}

// Index walk: a component enabled meanwhile is put in its place by creation order, and the
// index moves with it, so those after the current one are called this frame as before.
void Engine::Walk(std::vector<Component*>& list, bool late) {
    // Tells Insert which list is being walked, so that it can move walkAt_ along.
    walking_ = &list;
    for (walkAt_ = 0; walkAt_ < list.size(); ++walkAt_) {
        Component* c = list[walkAt_];
        // Components disabled or destroyed during the walk stay in the list and are skipped here;
        // erasing them now would shift the index. They leave in CompactCallLists below.
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        if (late)
            SafeCall(*c, "late frame", [c] { c->LateFrame(); });
        else
            SafeCall(*c, "frame", [c] { c->Frame(); });
    }
    walking_ = nullptr;
    CompactCallLists();
}

void Engine::Insert(std::vector<Component*>& list, Component& c) {
    // A newly live component has the highest number so far and is simply appended; the search
    // below is for older ones that are enabled again.
    if (list.empty() || list.back()->creationOrder_ < c.creationOrder_) {
        list.push_back(&c);
        return;
    }
    const auto at =
        std::lower_bound(list.begin(), list.end(), c.creationOrder_,
                         [](const Component* x, uint64_t order) { return x->creationOrder_ < order; });
    const auto index = static_cast<size_t>(at - list.begin());
    list.insert(at, &c);
    // With the walk at index 3 and an insert at index 1, the current component moves to 4 and
    // walkAt_ follows. Without this it would be called twice. The inserted component is behind the
    // walk and waits for the next one.
    if (walking_ == &list && index <= walkAt_) ++walkAt_;
}

void Engine::Enlist(Component& c) {
    // A disabled component stays listed until the next compaction, so the list flag stops a second
    // entry when it is enabled again before that.
    if (!c.noFrame_ && !c.inFrameList_) {
        c.inFrameList_ = true;
        Insert(frameCalls_, c);
    }
    if (!c.noLateFrame_ && !c.inLateList_) {
        c.inLateList_ = true;
        Insert(lateCalls_, c);
    }
}

void Engine::CompactCallLists() {
    std::erase_if(frameCalls_, [](Component* c) {
        const bool leave = c->noFrame_ || !c->enableCalled_ || !c->alive();
        // Cleared together with the removal, or Enlist would take the component for listed and it
        // would never get frame calls again.
        if (leave) c->inFrameList_ = false;
        return leave;
    });
    std::erase_if(lateCalls_, [](Component* c) {
        const bool leave = c->noLateFrame_ || !c->enableCalled_ || !c->alive();
        if (leave) c->inLateList_ = false;
        return leave;
    });
}

void Engine::LogFailure(const Component& c, const char* call, const char* what) {
    ++failures_;
    spdlog::error("{} failed in its {} call on '{}': {}", c.TypeName(), call,
                  c.object_ ? c.object_->Path() : std::string("?"), what);
}

// ---- scenes ----

void Engine::LoadScene(const std::string& name) {
    // Checked here so that a wrong name throws at the caller and not in a later frame. A second
    // call before the next scene change replaces the first name.
    content().CheckSceneName(name);
    pendingScene_ = name;
}

std::shared_ptr<AsyncSceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    content().CheckSceneName(name);
    // Replaces a request still under way; the earlier request's progress then no longer advances.
    asyncLoad_ = std::make_shared<AsyncSceneLoad>(name);
    return asyncLoad_;
}

void Engine::ChangeScene() {
    // A plain load goes first; an asynchronous one under way pauses for this frame and goes on in
    // the next.
    if (!pendingScene_.empty()) {
        const std::string name = std::move(pendingScene_);
        // A moved-from string has no guaranteed value, and the test above relies on it being
        // empty. Clearing before ReplaceScene also keeps a LoadScene made from a wake call for the
        // next frame.
        pendingScene_.clear();
        ReplaceScene(name);
        return;
    }
    if (!asyncLoad_) return;
    AsyncSceneLoad& load = *asyncLoad_;
    // Progress climbs to 0.9 over three frames, then waits for activation.
    if (load.progress_ < 0.9f) {
        load.progress_ = std::min(0.9f, load.progress_ + 0.3f);
        // Three float additions of 0.3 may land just beside 0.9; snapping makes sure the next
        // frame takes the activation branch.
        if (load.progress_ > 0.899f) load.progress_ = 0.9f;
    } else if (load.allowSceneActivation) {
        // Holds the load while asyncLoad_ is emptied. The new scene's wake calls may then start
        // another load without it being cleared afterwards, and the reference to this one stays
        // valid.
        auto keep = asyncLoad_;
        asyncLoad_.reset();
        ReplaceScene(load.scene_);
        load.progress_ = 1.0f;
        load.done_ = true;
    }
}

void Engine::ReplaceScene(const std::string& name) {
    // Looked up before anything is destroyed, so a failure here leaves the old scene whole.
    const Object& sceneTemplate = content().SceneTemplate(name);
    for (auto& root : scene_->roots_)
        if (root->alive()) DestroyNow(*root);
    // The index, call lists and component list must drop their pointers before the assignment
    // below frees the old scene.
    FlushDestroyed();
    scene_ = std::make_unique<Scene>(name);
    scene_->roots_.reserve(sceneTemplate.children().size() + kRootsAhead);

    // Copy every root with one remap table so references between roots survive.
    RemapTable table;
    std::vector<Object*> roots;
    for (const auto& child : sceneTemplate.children())
        roots.push_back(&scene_->Adopt(CopyObjectTree(*child, table)));
    for (Object* r : roots) RemapObjectTree(*r, table);
    // All roots go live before the first one wakes, so a wake call can already look up components
    // in roots that come later.
    for (Object* r : roots) {
        r->RecomputeActive(true);
        MakeLive(*r, *scene_);
    }
    // A wake call may have destroyed a later root; its memory is still there until the next flush,
    // so the test can read it.
    for (Object* r : roots)
        if (r->alive()) Wake(*r);
    spdlog::info("scene '{}' loaded", name);
}

void Engine::SurviveSceneLoads(Object& object) {
    Object& root = object.root();
    // The whole tree moves, not just the given object. A tree that already survives, or one
    // outside a live scene, is left as it is.
    if (root.scene_ == &survivors_ || !root.engine_) return;
    std::unique_ptr<Object> owned = root.scene_ ? root.scene_->Release(root) : nullptr;
    if (!owned) return;
    Object& r = survivors_.Adopt(std::move(owned));
    // Every object carries its own scene pointer, and Instantiate gives a copy the scene of its
    // parent, so the pointers below the root must change too.
    std::function<void(Object&)> setScene = [&](Object& o) {
        o.scene_ = &survivors_;
        for (auto& c : o.children_) setScene(*c);
    };
    setScene(r);
}

bool Engine::IsSurvivor(const Object& object) const {
    return object.scene_ == &survivors_;
}

// ---- objects ----

Object& Engine::CreateObject(std::string name, Object* parent) {
    if (parent) return parent->AddChild(std::move(name));
    Object& o = scene_->Adopt(std::make_unique<Object>(std::move(name)));
    MakeLive(o, *scene_);
    return o;
}

Object& Engine::Instantiate(const Object& original, Object* parent) {
    return InstantiateAt(original, nullptr, parent);
}

Object& Engine::Instantiate(const Object& original, const glm::vec3& position, const glm::quat& rotation,
                            Object* parent) {
    const std::pair<glm::vec3, glm::quat> pose{position, rotation};
    return InstantiateAt(original, &pose, parent);
}

Object& Engine::InstantiateAt(const Object& original, const std::pair<glm::vec3, glm::quat>* pose,
                              Object* parent) {
    RemapTable table;
    std::unique_ptr<Object> copy = CopyObjectTree(original, table);
    RemapObjectTree(*copy, table);
    Object* o = copy.get();
    // Joined to its parent first, since the active state and the scene set below come from there.
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(std::move(copy));
    } else {
        scene_->Adopt(std::move(copy));
    }
    // Place the copy before it wakes, so wake calls see the final pose.
    if (pose) {
        o->transform().SetPosition(pose->first);
        o->transform().SetRotation(pose->second);
    }
    o->RecomputeActive(parent ? parent->activeInHierarchy_ : true);
    MakeLive(*o, parent ? *parent->scene_ : *scene_);
    Wake(*o);
    // A wake call may already have destroyed the copy; the reference still stays readable until
    // the next flush.
    return *o;
}

// Numbers an object's own components before those of its children: two on the root and one on a
// child get n, n+1 and n+2, which is also their order in the frame calls. Inactive objects are
// numbered as well, though they wake only when shown.
void Engine::MakeLive(Object& o, Scene& s) {
    o.engine_ = this;
    o.scene_ = &s;
    for (auto& c : o.components_) GoLive(*c);
    for (auto& child : o.children_) MakeLive(*child, s);
}

void Engine::SendApplicationPause(bool paused) {
    // The size is read anew each time, so components added and woken by a pause call are reached
    // too.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->alive() && c->woken_)
            SafeCall(*c, "application pause", [c, paused] { c->ApplicationPause(paused); });
    }
}

Object* Engine::FindWithTag(std::string_view tag) const {
    // Goes depth first, parents before children and the current scene before the survivors; the
    // first match wins. An inactive object hides its whole subtree.
    std::function<Object*(Object&)> search = [&](Object& o) -> Object* {
        if (!o.alive() || !o.activeInHierarchy()) return nullptr;
        if (o.tag == tag) return &o;
        for (auto& child : o.children_)
            if (Object* found = search(*child)) return found;
        return nullptr;
    };
    for (const Scene* s : {static_cast<const Scene*>(scene_.get()), &survivors_})
        for (auto& root : s->roots_)
            if (Object* found = search(*root)) return found;
    return nullptr;
}

// ---- lifecycle ----

void Engine::GoLive(Component& c) {
    // The index and components_ are only appended to, so giving out the number here keeps them in
    // creation order.
    c.creationOrder_ = nextCreation_++;
    components_.push_back(&c);
    index_.Add(c);
}

void Engine::OnComponentAttached(Component& c) {
    GoLive(c);
    if (c.object_->activeInHierarchy()) {
        c.woken_ = true;
        SafeCall(c, "wake", [&c] { c.Wake(); });
        // The wake call may have disabled, hidden or destroyed the component, or already brought
        // about its enable call, so each is tested again.
        if (c.alive() && c.enabled_ && c.object_->activeInHierarchy() && !c.enableCalled_) EnableComponent(c);
    }
}

void Engine::Wake(Object& o) {
    if (!o.alive() || !o.activeInHierarchy()) return;
    // Index loops: calls may add components or children while we walk. A call that hides the
    // object (or destroys it) leaves the rest asleep until it is next shown.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.alive() || !o.activeInHierarchy()) return;
        Component& c = *o.components_[i];
        if (!c.alive()) continue;
        if (!c.woken_) {
            // Set before the call: hiding and showing the object from inside it can lead back
            // here, and the component must not wake twice.
            c.woken_ = true;
            SafeCall(c, "wake", [&c] { c.Wake(); });
        }
        if (c.alive() && c.enabled_ && o.activeInHierarchy() && !c.enableCalled_) EnableComponent(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) Wake(*o.children_[i]);
}

void Engine::OnActivated(Object& root) {
    Wake(root);
}

void Engine::OnDeactivated(Object& root) {
    // Passed twice because the root's own flag may already be off, and the test that skips
    // inactive objects must not stop at it.
    DisableSubtree(root, root);
}

// A plain recursive member, not a std::function: pooled objects go back every frame.
void Engine::DisableSubtree(Object& o, const Object& root) {
    // The subtree's objects that were active are those whose own flag is set.
    if (!o.activeSelf() && &o != &root) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // Done for disabled components as well, since disabling a component alone leaves its
        // routines running.
        StopRoutinesOf(c);
        if (c.alive()) DisableComponent(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) DisableSubtree(*o.children_[i], root);
}

void Engine::OnComponentEnabled(Component& c, bool enabled) {
    if (enabled)
        EnableComponent(c);
    else
        DisableComponent(c);
}

void Engine::EnableComponent(Component& c) {
    if (c.enableCalled_) return;
    // Set before the call, so a component that disables itself in OnEnable still gets the matching
    // OnDisable. The test at the end then keeps it out of the call lists.
    c.enableCalled_ = true;
    SafeCall(c, "enable", [&c] { c.OnEnable(); });
    // A component disabled and enabled again before its first frame is queued twice; the started_
    // test in WakePending lets only one call through.
    if (!c.started_) pendingFirstFrame_.emplace_back(&c);
    if (c.enableCalled_ && c.alive()) Enlist(c);
}

void Engine::DisableComponent(Component& c) {
    if (!c.enableCalled_) return;
    // Cleared first, so a disable call that leads back here does nothing. The call lists drop the
    // component at their next compaction.
    c.enableCalled_ = false;
    SafeCall(c, "disable", [&c] { c.OnDisable(); });
}

void Engine::WakePending() {
    // First-frame calls may wake more components; those get theirs in this phase too.
    for (size_t i = 0; i < pendingFirstFrame_.size(); ++i) {
        Component* c = pendingFirstFrame_[i].Get();
        // A component that is hidden or disabled now leaves the queue without its call. As
        // started_ is still false, it is queued again when next enabled.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        SafeCall(*c, "first frame", [c] { c->FirstFrame(); });
    }
    pendingFirstFrame_.clear();
}

// ---- destruction ----

void Engine::Destroy(Object& object) {
    if (!object.alive()) return;
    if (!object.engine_) {
        spdlog::warn("ignored a request to destroy template object '{}'", object.Path());
        return;
    }
    DestroyNow(object);
}

void Engine::Destroy(Component& component) {
    if (!component.alive()) return;
    KillComponent(component);
}

void Engine::DestroyNow(Object& o) {
    // Components go first, then the children, and the object is marked last, so it is not yet
    // marked destroyed during their calls.
    for (size_t i = 0; i < o.components_.size(); ++i)
        if (o.components_[i]->alive()) KillComponent(*o.components_[i]);
    for (size_t i = 0; i < o.children_.size(); ++i)
        if (o.children_[i]->alive()) DestroyNow(*o.children_[i]);
    o.MarkDestroyed();
    componentsDirty_ = true;
}

void Engine::KillComponent(Component& c) {
    StopRoutinesOf(c);
    if (c.enableCalled_) DisableComponent(c);
    // A component that never woke gets no destroy call.
    if (c.woken_) SafeCall(c, "destroy", [&c] { c.OnDestroy(); });
    // Killed only after its last calls, so live() still holds for it in OnDisable and OnDestroy.
    c.Kill();
    index_.Removed(c);
    componentsDirty_ = true;
}

void Engine::FlushDestroyed() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    index_.Compact();  // before the memory goes
    CompactCallLists();
    // Reads each component and its owner, so it must run before the sweep frees either.
    std::erase_if(components_, [](Component* c) { return !c->alive() || !c->object_->alive(); });
    // Free dead components of live objects, then dead objects (with their subtrees).
    std::function<void(Object&)> sweep = [&](Object& o) {
        std::erase_if(o.components_, [](const auto& c) { return !c->alive(); });
        std::erase_if(o.children_, [](const auto& ch) { return !ch->alive(); });
        for (auto& ch : o.children_) sweep(*ch);
    };
    for (Scene* s : {scene_.get(), &survivors_}) {
        std::erase_if(s->roots_, [](const auto& r) { return !r->alive(); });
        for (auto& r : s->roots_) sweep(*r);
    }
}

// ---- routines ----

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    if (!owner.alive() || !owner.object_->activeInHierarchy()) {
        spdlog::error("cannot start a routine on {} of '{}': the object is inactive", owner.TypeName(),
                      owner.object_->Path());
        return {};
    }
    auto coroutine = routine.Release();
    std::shared_ptr<RoutineRecord> rec = coroutine.promise().record;
    rec->coroutine = coroutine;
    rec->owner = &owner;
    // Slot and generation let RunRoutines tell that the owner is gone without touching its memory.
    rec->ownerSlot = owner.slot();
    rec->ownerGeneration = owner.generation();
    // Listed before the first resume, so a routine that stops its owner's routines at once is
    // found as well.
    routines_.push_back(rec);
    Resume(*rec);
    return RoutineHandle(rec);
}

void Engine::Resume(RoutineRecord& rec) {
    // While this is set, StopRoutine only marks the record, because a coroutine must not be
    // destroyed while it is executing.
    rec.running = true;
    SafeCall(*rec.owner, "routine", [&rec] { rec.coroutine.resume(); });
    rec.running = false;
    if (rec.coroutine && rec.coroutine.done()) rec.finished = true;
    // Reached by a routine that ran to its end and by one that was stopped from inside itself.
    if (rec.finished && rec.coroutine) {
        rec.coroutine.destroy();
        rec.coroutine = nullptr;
    }
}

void Engine::StopRoutine(RoutineRecord& rec) {
    rec.finished = true;
    if (!rec.running && rec.coroutine) {
        rec.coroutine.destroy();
        rec.coroutine = nullptr;
    }
}

void Engine::StopRoutinesOf(const Component& owner) {
    // Stopped records stay in routines_, so a routine can stop others while RunRoutines is going
    // through the list.
    for (auto& rec : routines_)
        if (!rec->finished && rec->owner == &owner && rec->ownerSlot == owner.slot()) StopRoutine(*rec);
}

void Engine::RunRoutines() {
    const size_t count = routines_.size();  // routines started now wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        // Held by a shared copy: the resumed routine may start others, and growing routines_ would
        // leave a reference into it dangling.
        std::shared_ptr<RoutineRecord> rec = routines_[i];
        if (rec->finished) continue;
        if (!Identity::IsAlive(rec->ownerSlot, rec->ownerGeneration)) {
            StopRoutine(*rec);
            continue;
        }
        // With a waitFrame of 10 the routine resumes in frame 11 at the earliest, even if its
        // seconds are already over.
        if (time_.frame <= rec->waitFrame) continue;
        // The tolerance absorbs rounding: a wait of 0.5 s ends at 0.49999995 s and not one frame
        // later.
        if (rec->wait == RoutineRecord::Wait::Seconds && time_.now - rec->waitStart < rec->waitSeconds - 1e-7)
            continue;
        Resume(*rec);
    }
    // Erased only after the loop, so the indices above stay right.
    std::erase_if(routines_, [](const auto& rec) {
        if (!rec->finished || rec->running) return false;
        if (rec->coroutine) rec->coroutine.destroy();
        rec->coroutine = nullptr;
        return true;
    });
}

void Destroy(Object& object) {
    // An object without an engine, such as a template, is passed over silently, where
    // Engine::Destroy would log a warning.
    if (Engine* e = object.engine()) e->Destroy(object);
}

void Destroy(Component& component) {
    // Tested first because engine() throws for a component outside a live scene.
    if (component.live()) component.engine().Destroy(component);
}

}  // namespace engine
