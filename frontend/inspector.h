#pragma once
// The live inspector: F1 in a window toggles an overlay over the game with the scene hierarchy,
// the selected object's components (numbers and flags editable), frame times, pool occupancy and
// a physics view (colliders, the last step's contacts, the last frame's queries).
#include <memory>

union SDL_Event;
struct SDL_Window;

namespace engine {
class Engine;
}

namespace frontend {

class TimingRing;

class Inspector {
  public:
    // Needs the window's OpenGL context current; nullptr with a log line when it cannot start.
    static std::unique_ptr<Inspector> Create(SDL_Window* window, void* glContext);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Takes F1, and while shown the events the overlay wants; true when the game must not see it.
    bool HandleEvent(const SDL_Event& e);
    bool visible() const;
    // Builds and draws the overlay over the frame in the window's framebuffer, when shown.
    // Also switches the physics world's debug capture on while contacts or queries are shown,
    // and off otherwise; called every frame, shown or not.
    void Draw(engine::Engine& engine, const TimingRing& timings);

    // What the physics view draws.
    struct PhysicsLayers {
        bool colliders = true;
        bool contacts = true;
        bool queries = true;
    };

  private:
    struct State;
    explicit Inspector(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace frontend
