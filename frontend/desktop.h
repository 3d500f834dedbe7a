#pragma once
// The desktop program's platform side: the window and its frame loop, offscreen rendering to
// PNG files, and the sound device.
#include <filesystem>
#include <functional>
#include <memory>

namespace engine {
class Engine;
class AudioDevice;
class InputDriver;
}  // namespace engine

namespace frontend {

struct DesktopOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool mute = false;
    std::filesystem::path dataDir;  // screenshots (F12) go here
    // A driver that plays alongside the mouse, touch and keyboard (the autoplay); both feed the
    // touch input each frame.
    engine::InputDriver* driver = nullptr;
    // Off for a replay: the driver alone feeds the game, and the mouse and keyboard do not.
    bool liveInput = true;
    // Runs what comes before each frame (a replay's clicks) and answers the frame's step, which then
    // replaces the measured one.
    std::function<float()> beginFrame;
    // F9: saves the run so far as a replay; answers the file, or empty when it failed.
    std::function<std::filesystem::path()> saveReplay;
};

// Opens the window and runs the frame loop until closed, Esc, or stop() returns true. Returns the
// exit status: 0 normally, 2 when no display is available (after printing one line pointing at
// --headless).
int RunDesktop(engine::Engine& engine, const DesktopOptions& options, const std::function<bool()>& stop);

// Offscreen rendering without a display, through EGL.
class OffscreenRenderer {
  public:
    // nullptr with one error line when no EGL device exists or the renderer cannot start.
    static std::unique_ptr<OffscreenRenderer> Create(int width, int height);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the engine's current scene and returns its RGBA pixels, rows bottom-up.
    std::vector<uint8_t> Render(engine::Engine& engine);
    // Draws the engine's current scene and writes it as a PNG; false with a log line on failure.
    bool CapturePng(engine::Engine& engine, const std::filesystem::path& file);
    int width() const;
    int height() const;
    // Draw calls and instances of the last frame.
    size_t lastDrawCalls() const;
    size_t lastInstances() const;

  private:
    struct State;
    explicit OffscreenRenderer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The sound device: OpenAL, or nullptr with one log line when none can be opened.
std::shared_ptr<engine::AudioDevice> OpenSoundDevice();

}  // namespace frontend
