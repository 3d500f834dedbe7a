#pragma once
// The engine: owns the loaded scene, the surviving objects, physics, tweens, input and time,
// and runs the frame (see RunFrame in engine.cpp for the whole order on one screen).
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component_index.h"
#include "engine/core/game_time.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/core/tags_layers.h"

namespace engine {

class PhysicsWorld;
class Tweens;
class TouchInput;
class KeyValueStore;
class ContentLibrary;
class RemapTable;

struct EngineOptions {
    uint64_t seed = 1;
    float fixedFrameStep = 1.0f / 60.0f;  // headless frame step
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose frame is running (or the last one made), for code without a component.
    static Engine* Current();

    // Runs one frame; realDelta <= 0 uses the fixed headless step.
    void RunFrame(float realDelta = 0.0f);
    const GameTime& time() const { return time_; }
    const FrameCost& lastFrameCost() const { return cost_; }
    Random& random() { return random_; }
    // The seed the engine was made with, for sources of their own that follow it.
    uint64_t seed() const { return options_.seed; }
    TagsAndLayers& layers() { return layers_; }
    Services& services() { return services_; }
    PhysicsWorld& physics() { return *physics_; }
    Tweens& tweens() { return *tweens_; }
    TouchInput& input() { return *input_; }

    // The persistent store (set by the program or a test); throws if none was set.
    KeyValueStore& store() const;
    void SetStore(KeyValueStore* store) { store_ = store; }
    // The content folder's templates and scenes; throws if none was set.
    ContentLibrary& content() const;
    void SetContent(ContentLibrary* content) { content_ = content; }

    // Scenes. LoadScene replaces the scene at the next frame; LoadSceneAsync reports progress.
    Scene& scene() { return *scene_; }
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);
    // Keeps the object's root (with everything under it) across scene loads.
    void SurviveSceneLoads(Object& object);
    bool IsSurvivor(const Object& object) const;
    const Scene& survivors() const { return survivors_; }

    // Objects. New objects are active roots of the current scene unless given a parent.
    Object& CreateObject(std::string name, Object* parent = nullptr);
    // Deep-copies a template (or any object); references inside the copy are remapped to it.
    Object& Instantiate(const Object& original, Object* parent = nullptr);
    Object& Instantiate(const Object& original, const glm::vec3& position, const glm::quat& rotation,
                        Object* parent = nullptr);
    // Requests destruction: no further calls, handles read empty at once; freed at end of frame.
    void Destroy(Object& object);
    void Destroy(Component& component);
    // Asks the program to end after this frame (the window closes, a headless run stops).
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Tells every live component that the application paused (true) or resumed (false).
    void SendApplicationPause(bool paused);
    // First live object with the tag, or nullptr.
    Object* FindWithTag(std::string_view tag) const;
    // Every live component of T (its own type or a base, registered or not, an interface too), in
    // creation order, active or not. Read from the index of components by type (component_index.h):
    // no component is tested. The first look-up of a type in an engine fills its list once.
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (T* t : Each<T>()) out.push_back(t);
        return out;
    }
    // The same without making a list, for callers that look every frame:
    //   for (Camera* c : engine.Each<Camera>()) ...
    template <class T>
    ComponentsOf<T> Each() const {
        static_assert(std::is_class_v<T>, "look-ups are by class type");
        return ComponentsOf<T>(index_.List(typeid(T), &CastTo<T>, components_));
    }

    // Runs one engine call on a component; a failure is logged with type and path.
    template <class F>
    bool SafeCall(const Component& c, const char* call, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            LogFailure(c, call, e.what());
        } catch (...) {
            LogFailure(c, call, "unknown failure");
        }
        return false;
    }
    void LogFailure(const Component& c, const char* call, const char* what);
    // Failures logged so far (tests read it).
    uint64_t failureCount() const { return failures_; }

    // Component lifecycle hooks used by objects and components.
    void OnComponentAttached(Component& c);
    void OnActivated(Object& root);    // object (and its subtree) became active in the hierarchy
    void OnDeactivated(Object& root);  // object (and its subtree) became inactive
    void OnComponentEnabled(Component& c, bool enabled);
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutinesOf(const Component& owner);
    void StopRoutine(RoutineRecord& record);

  private:
    friend class Object;
    template <class T>
    static void* CastTo(Component* c) {
        return dynamic_cast<T*>(c);
    }
    void GoLive(Component& c);
    void ChangeScene();
    Object& InstantiateAt(const Object& original, const std::pair<glm::vec3, glm::quat>* pose,
                          Object* parent);
    void Resume(RoutineRecord& record);
    void WakePending();
    void RunRoutines();
    void FlushDestroyed();
    void MakeLive(Object& o, Scene& s);
    void Wake(Object& o);
    void DisableSubtree(Object& o, const Object& root);
    void EnableComponent(Component& c);
    void Enlist(Component& c);
    void Insert(std::vector<Component*>& list, Component& c);
    void Walk(std::vector<Component*>& list, bool late);
    void CompactCallLists();
    void DisableComponent(Component& c);
    void DestroyNow(Object& o);
    void KillComponent(Component& c);
    void ReplaceScene(const std::string& name);

    EngineOptions options_;
    GameTime time_;
    FrameCost cost_;
    Random random_;
    TagsAndLayers layers_;
    Services services_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<TouchInput> input_;
    KeyValueStore* store_ = nullptr;
    ContentLibrary* content_ = nullptr;

    std::unique_ptr<Scene> scene_;
    Scene survivors_{"(survivors)"};
    std::string pendingScene_;
    std::shared_ptr<AsyncSceneLoad> asyncLoad_;

    std::vector<Component*> components_;  // live components in creation order
    // The enabled components with a frame (late frame) call, in creation order: the frame walks
    // visit only these. Entries that left (disabled, destroyed, no override) are dropped after
    // each walk and before memory is freed.
    std::vector<Component*> frameCalls_;
    std::vector<Component*> lateCalls_;
    const std::vector<Component*>* walking_ = nullptr;  // the list being walked, if any
    size_t walkAt_ = 0;
    mutable ComponentIndex index_;  // the same by type; a first look-up makes a list
    uint64_t nextCreation_ = 1;
    std::vector<Ref<Component>> pendingFirstFrame_;
    std::vector<std::shared_ptr<RoutineRecord>> routines_;
    std::vector<std::unique_ptr<Object>> destroyedObjects_;
    std::vector<std::unique_ptr<Component>> destroyedComponents_;
    bool componentsDirty_ = false;
    float physicsAccumulator_ = 0.0f;
    uint64_t failures_ = 0;
    bool quitRequested_ = false;
};

// Shorthands that find the engine through the object.
void Destroy(Object& object);
void Destroy(Component& component);

}  // namespace engine
