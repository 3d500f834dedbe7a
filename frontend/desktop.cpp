/*
 * Runs the game in an SDL window with an OpenGL context until the player quits or the caller's
 * stop says so. RunDesktop sets things up in order of dependence, from display to renderer to
 * input, and returns early with 2 when the game cannot be shown. Each pass of its loop turns SDL
 * events into input, runs one engine frame unless the game is paused, then collects, draws and
 * swaps the scene. On the way out it unhooks its local driver and callback from the engine before
 * they go, and stores the window's state in the settings.
 */
#include "frontend/desktop.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "engine/core/engine.h"
#include "engine/media/audio_device.h"
#include "engine/media/audio_source.h"
#include "engine/media/camera.h"
#include "engine/sdk/vibration.h"
#include "frontend/gl_renderer.h"
#include "frontend/inspector.h"
#include "frontend/inspector_model.h"
#include "frontend/png_writer.h"
#include "frontend/pointer_input.h"
#include "frontend/scene_collect.h"
#include "frontend/sound_device.h"
#include "frontend/ui_collect.h"
#include "game/analytics/run_summary.h"
#include "game/flow/pause_menu.h"
#include "game/flow/player_settings.h"

namespace frontend {

namespace {

// Rumble strength of a vibration request (of 0xFFFF), on both motors.
constexpr Uint16 kRumble = 0xB000;

// Taken as the program starts (static initialisation, before main): the first frame on screen
// is logged against it.
const auto kProgramStart = std::chrono::steady_clock::now();

// Names the file by local time to the second; a second shot within that second finds the name
// taken and gets "-2", the next "-3". Without a data folder the current directory is used.
std::filesystem::path ScreenshotPath(const std::filesystem::path& dataDir) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path base = dataDir.empty() ? std::filesystem::current_path() : dataDir;
    std::filesystem::path file = base / (std::string("screenshot-") + stamp + ".png");
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = base / (std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png");
    return file;
}

// The window, its context and what lives in it; torn down in reverse order.
class Window {
  public:
    // Each step is guarded, so a return halfway through the setup undoes just what was reached.
    // The renderer goes first because its GL objects need the context, and SDL_Quit last because
    // the other calls need SDL running.
    ~Window() {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (controller) SDL_GameControllerClose(controller);
        if (sdl) SDL_Quit();
    }
    bool sdl = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SDL_GameController* controller = nullptr;
    std::unique_ptr<GlRenderer> renderer;
};

int NoDisplay(const std::string& why) {
    std::cerr << "barrage: no display available (" << why << "); run with --headless\n";
    return 2;
}

// Several drivers feeding one frame of the touch input, in order.
class InputChain final : public engine::InputDriver {
  public:
    InputChain(engine::InputDriver& first, engine::InputDriver* second) : first_(first), second_(second) {}
    void Poll(engine::InputFrame& frame) override {
        // Both write to the same frame, so the second driver gets it as the first left it.
        first_.Poll(frame);
        if (second_) second_->Poll(frame);
    }

  private:
    engine::InputDriver& first_;
    engine::InputDriver* second_;
};

// Keys of the keyboard that reach the game as letters.
char Letter(SDL_Keycode key) {
    // SDL's codes for a to z are consecutive, so SDLK_c gives 'A' + 2, which is 'C'. Any other key
    // gives 0, which the key handler takes as no letter.
    return key >= SDLK_a && key <= SDLK_z ? static_cast<char>('A' + (key - SDLK_a)) : 0;
}

}  // namespace

int RunDesktop(engine::Engine& engine, const DesktopOptions& options, const std::function<bool()>& stop) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // Checked before SDL probes, which would print its own complaints first.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    Window w;
    // Has to precede SDL_Init: it keeps SDL from turning SIGINT and SIGTERM into quit events, so
    // the handling the process already has for them stays in force.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return NoDisplay(SDL_GetError());
    w.sdl = true;
    // Without a window system SDL falls back to drivers that show nothing; only take those when asked.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !set("SDL_VIDEODRIVER"))
        return NoDisplay("no window system; SDL offers only its " + driver + " driver");
    // Kept apart from SDL_Init so that a failure here costs only the controllers, not the window.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        spdlog::debug("no game controllers: {}", SDL_GetError());

    // SDL uses these when it creates the window and the context, so they come before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("Barrage", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (!w.window) return NoDisplay(SDL_GetError());
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) return NoDisplay(std::string("no OpenGL 3.3 context: ") + SDL_GetError());
    // With the interval at 1 the swap waits for the display and so paces the loop; without it the
    // game still runs.
    if (SDL_GL_SetSwapInterval(1) != 0) spdlog::debug("vsync unavailable: {}", SDL_GetError());

    std::string error;
    w.renderer = GlRenderer::Create(error);
    if (!w.renderer) {
        std::cerr << "barrage: the renderer cannot start: " << error << "; run with --headless\n";
        return 2;
    }
    SceneCollector collector;
    FrameScene scene;
    // F1's overlay; freed before the context it draws with.
    std::unique_ptr<Inspector> inspector = Inspector::Create(w.window, w.context);
    TimingRing timings;

    // Stays null when muted, when no device opens or when the device is of another type; the
    // volume line in the loop tests for that.
    std::shared_ptr<OpenAlDevice> speakers;
    if (options.mute) {
        spdlog::info("sound: muted");
    } else if (std::shared_ptr<engine::AudioDevice> sound = OpenSoundDevice()) {
        speakers = std::dynamic_pointer_cast<OpenAlDevice>(sound);
        engine.services().Set<engine::AudioDevice>(std::move(sound));
    }
    // The player's settings (a default set when the program gave none).
    game::SettingsService* settings = engine.services().Find<game::SettingsService>();
    if (!settings) settings = &engine.services().Set(std::make_shared<game::SettingsService>());
    // The window's size when not fullscreen, remembered at exit.
    glm::ivec2 windowed(options.width, options.height);
    // focused tells whether the window holds the focus, focusLost whether a pause sent to the
    // engine still waits for its resume; the first focus gain thus sends none.
    bool focused = false, focusLost = false;

    PointerInput input;
    input.SetTapHandler([&](glm::vec2 pixel) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(w.window, &ww, &wh);
        SDL_GL_GetDrawableSize(w.window, &dw, &dh);
        // Canvas space runs up from the bottom-left in drawable pixels.
        const glm::vec2 scale(ww > 0 ? float(dw) / float(ww) : 1.0f, wh > 0 ? float(dh) / float(wh) : 1.0f);
        // A 1280x720 window with a 2560x1440 drawable has a scale of 2, so a tap at (100, 200)
        // becomes (200, 1440 - 400) = (200, 1040).
        const glm::vec2 canvas(pixel.x * scale.x, float(dh) - pixel.y * scale.y);
        return PressUiAt(engine, {dw, dh}, canvas);
    });
    // A local that the engine is only lent, hence the SetDriver(nullptr) after the loop.
    InputChain drivers(input, options.driver);
    if (options.liveInput)
        engine.input().SetDriver(&drivers);
    else
        engine.input().SetDriver(options.driver);

    engine::Vibration* vibration = engine.services().Find<engine::Vibration>();
    // Called after each change of w.controller: the callback holds a copy of the raw pointer, so
    // it must be replaced before it can rumble a closed controller.
    auto attachRumble = [&] {
        if (!vibration) return;
        if (w.controller)
            vibration->SetDevice(
                [c = w.controller](int ms) { SDL_GameControllerRumble(c, kRumble, kRumble, ms); });
        else
            vibration->SetDevice({});
    };
    auto openController = [&](int index) {
        // One controller at a time: while one is held, others are ignored, as is a joystick SDL
        // has no controller mapping for.
        if (w.controller || !SDL_IsGameController(index)) return;
        w.controller = SDL_GameControllerOpen(index);
        if (w.controller)
            spdlog::info("controller: {} (vibration as rumble)", SDL_GameControllerName(w.controller));
        attachRumble();
    };
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);

    bool running = true;
    bool screenshot = false;
    // The one finger that acts as the pointer. Its id means something only while fingerDown is
    // true, and other fingers are ignored until it lifts.
    SDL_FingerID finger = 0;
    bool fingerDown = false;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    game::RunSummary* summary = engine.services().Find<game::RunSummary>();
    bool drawn = false;
    while (running) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w.window, &ww, &wh);
        // Done before the events, whose positions are measured against this size; ww and wh also
        // scale the finger positions below.
        input.SetWindowSize({ww, wh});
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (inspector && inspector->HandleEvent(e)) continue;
            switch (e.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused) {
                        // A player who looks away comes back to a paused game. Only a focus
                        // that was had can be lost: a window that never got it is left running.
                        if (game::PauseMenu::instance) game::PauseMenu::instance->Open();
                        engine.SendApplicationPause(true);
                        focused = false;
                        focusLost = true;
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        focused = true;
                        if (focusLost) engine.SendApplicationPause(false);
                        focusLost = false;
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                               !(SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
                        windowed = {e.window.data1, e.window.data2};
                    }
                    break;
                case SDL_KEYDOWN:
                    // A held key sends repeats, which would flip the pause menu or fullscreen back
                    // and forth.
                    if (e.key.repeat) break;
                    if (e.key.keysym.sym == SDLK_ESCAPE) {
                        // Esc pauses; quitting is the menu's choice (without a menu it quits).
                        if (game::PauseMenu::instance)
                            game::PauseMenu::instance->Toggle();
                        else
                            running = false;
                    } else if (e.key.keysym.sym == SDLK_F11) {
                        const bool full = SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                        SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    } else if (e.key.keysym.sym == SDLK_F12) {
                        screenshot = true;
                    } else if (e.key.keysym.sym == SDLK_F9) {
                        if (options.saveReplay) options.saveReplay();
                    } else if (char c = Letter(e.key.keysym.sym)) {
                        input.Key(c);
                    }
                    break;
                // Touches also arrive as mouse events; those are left to the finger events.
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.PointerDown({float(e.button.x), float(e.button.y)});
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        input.PointerMove({float(e.motion.x), float(e.motion.y)});
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                        input.PointerUp({float(e.button.x), float(e.button.y)});
                    break;
                case SDL_FINGERDOWN:
                    if (!fingerDown && !input.pointerDown()) {
                        fingerDown = true;
                        finger = e.tfinger.fingerId;
                        // SDL gives finger positions as shares of the window: 0.5 across a window
                        // 1280 wide is 640.
                        input.PointerDown({e.tfinger.x * float(ww), e.tfinger.y * float(wh)});
                    }
                    break;
                case SDL_FINGERMOTION:
                    if (fingerDown && e.tfinger.fingerId == finger)
                        input.PointerMove({e.tfinger.x * float(ww), e.tfinger.y * float(wh)});
                    break;
                case SDL_FINGERUP:
                    if (fingerDown && e.tfinger.fingerId == finger) {
                        fingerDown = false;
                        input.PointerUp({e.tfinger.x * float(ww), e.tfinger.y * float(wh)});
                    }
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                    // For an added device, which is an index into the device list; for a removed
                    // one it is the instance id, hence the different lookup below.
                    openController(e.cdevice.which);
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    if (w.controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(w.controller)) ==
                                            e.cdevice.which) {
                        SDL_GameControllerClose(w.controller);
                        // Cleared before attachRumble, which then puts an empty callback in place
                        // of the one holding the closed controller; openController can take a new
                        // one from here on.
                        w.controller = nullptr;
                        attachRumble();
                    }
                    break;
                default:
                    break;
            }
        }
        if (!running) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        // The engine clamps long steps; a zero step would mean the fixed headless one.
        const float delta = std::max(static_cast<float>(static_cast<double>(now - last) / frequency), 1e-6f);
        // Moves on even while paused, so the time spent in the menu does not arrive as one long
        // step afterwards.
        last = now;
        // Read each frame, so a change made in the settings acts from the next frame on.
        input.SetSensitivity(settings->values().aimSensitivity);
        // beginFrame, when given, is called once per pass, even if the pause then holds the frame,
        // and its step replaces the measured one.
        const bool ran =
            game::RunFrameUnlessPaused(engine, options.beginFrame ? options.beginFrame() : delta);
        // What the player does on the pause menu stays there: no swipe or tap reaches the play.
        if (!ran) input.Discard();
        // A paused frame is silent; the player's volume returns with the first frame that runs.
        if (speakers) speakers->SetMasterVolume(ran ? settings->values().volume : 0.0f);
        const auto drawStart = std::chrono::steady_clock::now();

        // Without a listener component the camera hears.
        if (engine.FindAll<engine::AudioListener>().empty())
            if (engine::Camera* camera = engine::Camera::Main(engine))
                engine::AudioDeviceOf(engine).SetListener(camera->transform().position(),
                                                          camera->transform().rotation());

        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(w.window, &dw, &dh);
        // A drawable without area is neither collected nor drawn, and a screenshot asked for
        // meanwhile waits for the next frame that has one.
        if (dw > 0 && dh > 0) {
            collector.Collect(engine, {dw, dh}, scene);
            w.renderer->Draw(scene, {dw, dh}, 0);
            if (ran) {
                const engine::FrameCost& cost = engine.lastFrameCost();
                // In milliseconds: physics, the rest of the frame, drawing. A frame of 0.010 s
                // with 0.002 s of physics gives 2 and 8; physics is taken off so that it is not
                // counted twice.
                timings.Push({float(cost.physics * 1000.0), float((cost.frame - cost.physics) * 1000.0),
                              float(std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - drawStart)
                                        .count())});
            }
            if (inspector) inspector->Draw(engine, timings);
            // Read before the swap, after which the back buffer's contents are undefined. The
            // inspector has been drawn by then, so it can show in the picture.
            if (screenshot) {
                const std::filesystem::path file = ScreenshotPath(options.dataDir);
                if (WritePng(file, dw, dh, GlRenderer::ReadPixels({dw, dh}, 0)))
                    spdlog::info("screenshot saved to {}", file.string());
                screenshot = false;
            }
        }
        // Drawing up to the swap: the wait for the display is not the frame's cost. A paused frame
        // ran no game.
        if (summary && ran)
            summary->frameTimes().Add(
                engine.lastFrameCost().physics, engine.lastFrameCost().frame,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count());
        SDL_GL_SwapWindow(w.window);
        if (!drawn)
            spdlog::info(
                "first frame drawn after {:.0f} ms",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart)
                    .count());
        drawn = true;
        if (stop && stop()) running = false;
    }

    engine.input().SetDriver(nullptr);
    // The callback may hold w.controller, which Window closes on return.
    if (vibration) vibration->SetDevice({});
    // Starts from the current values, so only the window's fields change. This runs while the
    // window still exists, as its flags are read here.
    game::PlayerSettings remembered = settings->values();
    remembered.fullscreen = SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    remembered.width = windowed.x;
    remembered.height = windowed.y;
    settings->Set(remembered);
    return 0;
}

}  // namespace frontend
