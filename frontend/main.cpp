// The barrage program: options, the save-store and outbox commands, and the game loop.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <variant>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "engine/sdk/outbox.h"
#include "engine/sdk/outbox_delivery.h"
#include "engine/sdk/platform.h"
#include "engine/store/folder_lock.h"
#include "engine/store/sqlite_store.h"
#include "frontend/autoplay_driver.h"
#include "frontend/content_location.h"
#include "frontend/desktop.h"
#include "frontend/replay.h"
#include "game/analytics/run_summary.h"
#include "game/flow/game_constraints.h"
#include "game/flow/game_keys.h"
#include "game/flow/pause_menu.h"
#include "game/flow/player_settings.h"
#include "game/flow/stored_value_check.h"
#include "game/interface/fps_display.h"
#include "game/levels/level_manager.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    bool headless = false;
    // Read here, not by CLI11, so that a count past the largest one is refused, not taken.
    std::optional<std::string> framesText;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string seedText = "1";  // read here, not by CLI11, which wraps negative numbers
    uint64_t seed = 1;
    std::string dataDir;
    std::string contentDir;
    std::string logLevel = "info";
    std::string scene;
    // Set by --autoplay: empty or "aim" plays, "idle" only taps through the screens.
    std::optional<std::string> autoplay;
    std::optional<double> autoplayAfter;
    std::string screenshot;
    std::optional<std::string> atFrameText;
    std::optional<long> atFrame;
    std::optional<int> level;
    bool mute = false;
    bool fullscreen = false;
    bool showFps = false;
    // Given on the command line; otherwise the window takes the remembered size (and offscreen
    // frames 1280 x 720).
    std::optional<int> width;
    std::optional<int> height;
    std::string summary;
    std::string analyticsEndpoint;
    bool analyticsEndpointGiven = false;
    std::string record;  // --record FILE
    std::string replay;  // --replay FILE
    std::string setKey;
    std::string setValue;
};

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "barrage";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/barrage";
    return fs::current_path() / "barrage-data";
}

fs::path DataDir(const Options& o) {
    return o.dataDir.empty() ? DefaultDataDir() : fs::path(o.dataDir);
}

fs::path ContentDir(const Options& o) {
    if (!o.contentDir.empty()) return o.contentDir;
    return frontend::FindContentDir(frontend::ExecutablePath(), BARRAGE_CONTENT_DIR);
}

void SetUpLog(const std::string& level) {
    auto logger = spdlog::stderr_color_mt("barrage");
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%l] %v");
    spdlog::set_level(spdlog::level::from_str(level));
}

// The two dumps only read: a missing data folder shows an empty store or outbox and stays missing,
// and a save in a read-only folder can be shown.
int StoreDump(const Options& o) {
    auto store = engine::SqliteStore::OpenReadOnly(DataDir(o) / "store.db");
    std::cout << (store ? store->ToJson() : nlohmann::json::object()).dump(2) << "\n";
    return 0;
}

// Reset and set write the store, so they wait for no copy: they refuse while one runs.
int StoreReset(const Options& o) {
    const auto lock = engine::FolderLock::Take(DataDir(o));
    auto store = engine::SqliteStore::Open(DataDir(o) / "store.db");
    store->DeleteAll();
    spdlog::info("save store {} cleared", store->file().string());
    return 0;
}

int OutboxDump(const Options& o) {
    if (auto outbox = engine::Outbox::OpenReadOnly(DataDir(o) / "outbox.db")) outbox->DumpLines(std::cout);
    return 0;
}

// Checks the numbers as given (and reads the seed), so that a bad one gets one short line naming
// the option.
// A frame count from 1 to the largest long; the reason it is refused otherwise.
std::optional<std::string> ReadFrames(const std::string& name, const std::optional<std::string>& text,
                                      std::optional<long>& out) {
    if (!text) return std::nullopt;
    const std::string& t = *text;
    long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && end == t.data() + t.size() && v <= 0) return name + " must be greater than 0";
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return name + " must be a whole number from 1 to " + std::to_string(LONG_MAX);
    out = v;
    return std::nullopt;
}

std::optional<std::string> BadValue(Options& o) {
    if (auto why = ReadFrames("--frames", o.framesText, o.frames)) return why;
    if (o.seconds && !(*o.seconds > 0)) return "--seconds must be greater than 0";
    if (o.seconds && !std::isfinite(*o.seconds)) return "--seconds must be a finite number";
    if (auto why = ReadFrames("--at-frame", o.atFrameText, o.atFrame)) return why;
    if (o.level && *o.level < 1) return "--level must be 1 or more";
    if (o.autoplayAfter && !(*o.autoplayAfter >= 0)) return "--autoplay-after must be 0 or more";
    if (o.autoplayAfter && !std::isfinite(*o.autoplayAfter))
        return "--autoplay-after must be a finite number";
    if (o.autoplay && !o.autoplay->empty() && *o.autoplay != "aim" && *o.autoplay != "idle")
        return "--autoplay takes no value, aim or idle, not '" + *o.autoplay + "'";
    using Limits = game::PlayerSettings;
    if (o.width && (*o.width < Limits::kMinWidth || *o.width > Limits::kMaxWidth))
        return "--width must be from 320 to 7680";
    if (o.height && (*o.height < Limits::kMinHeight || *o.height > Limits::kMaxHeight))
        return "--height must be from 240 to 4320";
    if (o.analyticsEndpoint.size() || o.analyticsEndpointGiven)
        if (auto why = engine::CheckEndpoint(o.analyticsEndpoint)) return why;
    const std::string& t = o.seedText;
    if (!t.empty() && t.front() == '-') return "--seed must be 0 or more";
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), o.seed);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return "--seed must be a whole number from 0 to " + std::to_string(UINT64_MAX);
    return std::nullopt;
}

// The number of levels in the gameplay scene's level list; nothing when the content has none.
std::optional<size_t> LevelCount(const engine::ContentLibrary& content) {
    static constexpr const char* kGameplay = "Gameplay";
    if (!content.HasScene(kGameplay)) return std::nullopt;
    const auto managers = content.SceneTemplate(kGameplay).GetComponentsInChildren<game::LevelManager>(true);
    if (managers.empty()) return std::nullopt;
    return managers.front()->Levels.size();
}

// --level N names a position of the gameplay scene's level list; one past the list is refused
// before the first frame, like any other bad option.
std::optional<std::string> LevelOutOfRange(int level, const engine::ContentLibrary& content) {
    const std::optional<size_t> count = LevelCount(content);
    if (!count) return "--level needs a level list, and the content's Gameplay scene has none";
    if (static_cast<size_t>(level) <= *count) return std::nullopt;
    return "--level " + std::to_string(level) + " is past the last level (the game has " +
           std::to_string(*count) + (*count == 1 ? " level)" : " levels)");
}

// Writes one key after checking it against the game's keys and their types; a bad one changes
// nothing. On a store the game has never started on, the game's first-run keys are written first,
// as its first start would, so that start does not overwrite the value set here.
int StoreSet(const Options& o) {
    engine::StoreValue value;
    try {
        // A level order is checked against the content's level list.
        std::optional<size_t> levels;
        if (o.setKey == game::GameConstraints::LevelsRandomizationOrder)
            levels = LevelCount(engine::ContentLibrary(ContentDir(o)));
        value = game::CheckStoredValue(o.setKey, o.setValue, levels);
    } catch (const game::StoredValueError& e) {
        std::cerr << "barrage: " << e.what() << "\n";
        return 2;
    }
    const auto lock = engine::FolderLock::Take(DataDir(o));
    auto store = engine::SqliteStore::Open(DataDir(o) / "store.db");
    {
        engine::Engine first;
        first.SetStore(store.get());
        first.CreateObject("GameKeys").AddComponent<game::GameKeys>();
    }
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, int32_t>)
                store->SetInt(o.setKey, v);
            else
                store->SetString(o.setKey, v);
        },
        value);
    spdlog::info("{} set in {}", o.setKey, store->file().string());
    return 0;
}

// Refuses option combinations that cannot work, so nothing is silently ignored.
std::optional<std::string> Unsupported(const Options& o) {
    if (o.screenshot.empty() != !o.atFrame) return "--screenshot and --at-frame go together";
    if (!o.replay.empty() && (o.autoplay || o.autoplayAfter))
        return "--replay feeds the recorded input: no --autoplay";
    if (!o.replay.empty() && !o.record.empty()) return "--replay and --record do not go together";
    if (!o.replay.empty() && !o.screenshot.empty()) return "--replay and --screenshot do not go together";
    if (!o.summary.empty() && !std::ofstream(o.summary, std::ios::app))
        return "cannot write the summary to " + o.summary;
    return std::nullopt;
}

// Runs the game until the run ends; answers the exit status.
int RunFrames(const Options& o, engine::Engine& engine, const fs::path& data,
              const engine::ContentLibrary& content, frontend::ReplayPlayer* player,
              const frontend::ReplayRecorder* recorder) {
    const bool autoplayOn = o.autoplay || o.autoplayAfter;
    const auto mode =
        o.autoplay == "idle" ? frontend::AutoplayDriver::Mode::Idle : frontend::AutoplayDriver::Mode::Aim;
    frontend::AutoplayDriver autoplay(engine, o.autoplayAfter.value_or(0.0), mode);
    // The driver ends with this call; the engine outlives it.
    struct DriverOff {
        engine::Engine& engine;
        ~DriverOff() { engine.input().SetDriver(nullptr); }
    } driverOff{engine};

    const std::string first = o.scene.empty() ? content.firstScene() : o.scene;
    engine.LoadScene(first);
    spdlog::info("starting with scene '{}' (seed {}, data in {})", first, o.seed, data.string());
    if (o.headless && !autoplayOn)
        spdlog::info("headless without --autoplay: nothing taps, so the game waits on the title");

    auto stop = [&] {
        if (engine.quitRequested()) return true;
        if (player) return player->done();
        if (o.frames && engine.time().frame >= static_cast<uint64_t>(*o.frames)) return true;
        return o.seconds && engine.time().now >= *o.seconds - 1e-9;
    };
    if (!o.headless && o.screenshot.empty()) {
        // The window as the player left it, unless the command line says otherwise; the desktop
        // remembers it again at exit.
        const fs::path file = data / game::SettingsService::kFileName;
        const game::PlayerSettings kept = game::LoadSettingsFile(file);
        auto& settings = engine.services().Set(std::make_shared<game::SettingsService>(file, kept));
        frontend::DesktopOptions desktop;
        desktop.width = o.width.value_or(settings.values().width);
        desktop.height = o.height.value_or(settings.values().height);
        desktop.fullscreen = o.fullscreen || settings.values().fullscreen;
        desktop.mute = o.mute;
        desktop.dataDir = data;
        desktop.driver = autoplayOn ? &autoplay : nullptr;
        if (player) {
            desktop.driver = player;
            desktop.liveInput = false;
            desktop.beginFrame = [player] { return player->BeginFrame(); };
        }
        if (recorder)
            desktop.saveReplay = [recorder, data] { return frontend::SaveReplayInto(*recorder, data); };
        return frontend::RunDesktop(engine, desktop, stop);
    }
    if (autoplayOn) engine.input().SetDriver(&autoplay);
    if (player) {
        engine.input().SetDriver(player);
        while (!stop()) engine.RunFrame(player->BeginFrame());
        spdlog::info("replayed {} frames ({:.2f} s of game time)", engine.time().frame, engine.time().now);
        return 0;
    }
    if (!o.screenshot.empty()) {
        // Offscreen: run to the frame, draw it, write it.
        auto renderer = frontend::OffscreenRenderer::Create(o.width.value_or(1280), o.height.value_or(720));
        if (!renderer) return 2;
        while (engine.time().frame < static_cast<uint64_t>(*o.atFrame) && !engine.quitRequested())
            engine.RunFrame();
        if (!renderer->CapturePng(engine, o.screenshot)) return 1;
        spdlog::info("frame {} written to {}", engine.time().frame, o.screenshot);
        return 0;
    }
    game::RunSummary* summary = engine.services().Find<game::RunSummary>();
    while (!stop()) {
        if (game::RunFrameUnlessPaused(engine) && summary)
            summary->frameTimes().Add(engine.lastFrameCost().physics, engine.lastFrameCost().frame, 0.0);
    }
    spdlog::info("stopped after {} frames ({:.2f} s of game time) in scene '{}'", engine.time().frame,
                 engine.time().now, engine.scene().name());
    return 0;
}

// The run summary, when asked for, is kept from the first frame and written at every end of the
// run: the time or frame limit, a quit from the game or the pause menu, the window closed, a screenshot.
int RunGame(const Options& given) {
    if (auto why = Unsupported(given)) {
        std::cerr << "barrage: " << *why << "\n";
        return 2;
    }
    Options o = given;
    // A replay brings its own seed, scene, level and starting save, and plays on a save of its own.
    std::optional<frontend::Replay> replay;
    if (!o.replay.empty()) {
        std::string why;
        replay = frontend::LoadReplay(o.replay, why);
        if (replay) {
            if (o.dataDir.empty()) o.dataDir = frontend::FreshReplayDataDir().string();
            if (auto bad = frontend::CannotReplay(*replay, ContentDir(o), DataDir(o), BARRAGE_VERSION))
                why = *bad;
        }
        if (!why.empty()) {
            std::cerr << "barrage: replay " << o.replay << " " << why << "\n";
            return 2;
        }
        o.seed = replay->header.seed;
        o.scene = replay->header.scene;
        o.level = replay->header.level;
        spdlog::info("replaying {} ({} frames) with its save in {}", o.replay, replay->frames.size(),
                     o.dataDir);
    }
    engine::ContentLibrary content(ContentDir(o));
    if (o.level) {
        if (auto why = LevelOutOfRange(*o.level, content)) {
            std::cerr << "barrage: " << *why << "\n";
            return 2;
        }
    }
    const fs::path data = DataDir(o);
    // One copy per data folder, held until the program ends. Both files are checked for writing
    // here, so a store that cannot be written stops the start with one line.
    const auto lock = engine::FolderLock::Take(data);
    auto store = engine::SqliteStore::Open(data / "store.db");
    if (replay) frontend::RestoreStore(replay->header.store, *store);
    // Every windowed run keeps its input so that F9 can save it; --record keeps any run's.
    const bool windowed = !o.headless && o.screenshot.empty();
    const frontend::ReplayHeader header{BARRAGE_VERSION, frontend::ContentDigest(ContentDir(o)),
                                        o.seed,          o.scene.empty() ? content.firstScene() : o.scene,
                                        o.level,         frontend::StoreSnapshot(*store)};
    const engine::Engine* clock = nullptr;
    auto outbox =
        engine::Outbox::Open(data / "outbox.db", [&clock] { return clock ? clock->time().now : 0.0; });
    // During play a failed write (a full disk) is held in memory and tried again; play goes on.
    store->SetOnWriteFailure(engine::OnWriteFailure::Hold);
    outbox->SetOnWriteFailure(engine::OnWriteFailure::Hold);
    store->JoinPartner(*outbox);

    engine::EngineOptions eo;
    eo.seed = o.seed;
    engine::Engine engine(eo);
    clock = &engine;
    engine.SetStore(store.get());
    engine.SetContent(&content);
    content.ApplyProject(engine.layers());
    engine::InstallPlatform(engine::MakePlatform(outbox), engine.services());
    // Delivery reads the outbox the platform above opened; it runs beside the frames, never in them.
    // The option wins; otherwise the settings file may name a collector.
    std::string endpoint = o.analyticsEndpoint;
    if (!o.analyticsEndpointGiven && fs::exists(data / game::SettingsService::kFileName))
        endpoint = game::LoadSettingsFile(data / game::SettingsService::kFileName).analyticsEndpoint;
    std::unique_ptr<engine::OutboxDelivery> delivery;
    if (!endpoint.empty()) {
        delivery = std::make_unique<engine::OutboxDelivery>(data / "outbox.db",
                                                            engine::DeliverySettings{.endpoint = endpoint});
        spdlog::info("analytics delivered to {}", engine::EndpointForLog(endpoint));
    }

    if (o.level) engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{*o.level - 1}));
    if (o.showFps) engine.services().Set(std::make_shared<game::ShowFrameRate>());
    game::PauseMenu::Install(engine);
    game::RunSummary* summary =
        o.summary.empty() ? nullptr : &engine.services().Set(std::make_shared<game::RunSummary>());
    std::shared_ptr<frontend::ReplayRecorder> recorder;
    if (!replay && (!o.record.empty() || windowed))
        recorder = frontend::ReplayRecorder::Attach(engine, header);
    std::optional<frontend::ReplayPlayer> player;
    if (replay) player.emplace(engine, *replay);
    int status = RunFrames(o, engine, data, content, player ? &*player : nullptr, recorder.get());
    if (!o.record.empty()) {
        if (frontend::SaveReplay(recorder->replay(), o.record)) {
            spdlog::info("replay of {} frames written to {}", recorder->replay().frames.size(), o.record);
        } else {
            std::cerr << "barrage: cannot write the replay to " << o.record << "\n";
            if (status == 0) status = 1;
        }
    }
    if (!store->RetryUnsaved())
        spdlog::error("progress of this run could not be saved in {} (the disk may be full)", data.string());
    // A short wait for the last records; what is not confirmed goes on the next start.
    if (delivery && !delivery->Flush(2.0))
        spdlog::info("analytics: records not yet delivered are sent on the next start");
    if (summary) {
        summary->SetSection("run", {{"seed", o.seed},
                                    {"frames", engine.time().frame},
                                    {"seconds", engine.time().now},
                                    {"scene", engine.scene().name()}});
        std::ofstream out(o.summary, std::ios::trunc);
        out << summary->ToJson(engine.time().now).dump(2) << "\n";
        if (!out) {
            std::cerr << "barrage: cannot write the summary to " << o.summary << "\n";
            return status == 0 ? 1 : status;
        }
        spdlog::info("run summary written to {}", o.summary);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{
        "Barrage: aim, and let the loadout fire. Arrows, a sword, grenades and nukes against marching "
        "enemies."};
    app.set_version_flag("--version", std::string("barrage ") + BARRAGE_VERSION,
                         "Print the version and exit");
    app.add_flag("--headless", o.headless, "Run without a window or sound");
    // A folder, a file or a scene named by an empty text would silently mean the default.
    const CLI::Validator named(
        [](std::string& value) {
            return value.empty() ? std::string("needs a value, not an empty text") : "";
        },
        "", "not empty");
    app.add_option("--frames", o.framesText, "Stop after N frames")->type_name("INT");
    app.add_option("--seconds", o.seconds, "Stop after S seconds of game time");
    app.add_option("--seed", o.seedText, "Seed of the random source (a run is repeatable for a seed)")
        ->type_name("UINT");
    app.add_option("--data-dir", o.dataDir, "Folder of the save store and the analytics outbox")
        ->check(named);
    app.add_option("--content", o.contentDir, "Content folder (scenes, templates, levels)")->check(named);
    app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
    app.add_option("--scene", o.scene, "Start with this scene of the content folder instead of the first one")
        ->check(named);
    app.add_option("--autoplay", o.autoplay,
                   "A driver that aims at live enemies and presses start, next and retry; with idle "
                   "it only presses, and never aims")
        ->expected(0, 1)
        ->type_name("[idle]");
    app.add_option("--autoplay-after", o.autoplayAfter,
                   "Autoplay, but only after S seconds of game time (until then the game waits)");
    app.add_option("--screenshot", o.screenshot, "Render a frame offscreen to this PNG file, then exit")
        ->check(named);
    app.add_option("--at-frame", o.atFrameText, "The frame --screenshot renders")->type_name("INT");
    app.add_option("--level", o.level, "Play only this level (1 is the first of the authored order)");
    app.add_flag("--mute", o.mute, "No sound");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (remembered, like the window size)");
    app.add_flag("--show-fps", o.showFps, "Show the average frame rate of the run in a corner");
    app.add_option("--width", o.width, "Window width (320 to 7680); else the remembered one, first 1280");
    app.add_option("--height", o.height, "Window height (240 to 4320); else the remembered one, first 720");
    app.add_option("--summary", o.summary,
                   "At exit, write a JSON summary of the run, per level attempt, to FILE")
        ->type_name("FILE")
        ->check(named);
    app.add_option(
           "--analytics-endpoint", o.analyticsEndpoint,
           "Deliver the analytics outbox to this collector (http:// or https:// URL), in the background")
        ->type_name("URL")
        ->each([&o](const std::string&) { o.analyticsEndpointGiven = true; });
    app.add_option("--record", o.record,
                   "Record the run (seed, content, save and input) to FILE for --replay")
        ->type_name("FILE");
    app.add_option("--replay", o.replay, "Play a recorded run again, frame for frame, on a save of its own")
        ->type_name("FILE");
    app.get_formatter()->column_width(34);

    auto* store = app.add_subcommand("store", "Inspect or clear the saved progress");
    store->require_subcommand(1);
    auto* dump = store->add_subcommand("dump", "Print every saved key with its value as one JSON object");
    auto* reset = store->add_subcommand("reset", "Clear the saved progress");
    auto* set = store->add_subcommand("set",
                                      "Set one saved key, checked against its type (integers, or the "
                                      "JSON of CurrentSelectedWeapons and LevelsRandomizationOrder)");
    set->add_option("KEY", o.setKey, "A saved key, for example WeaponLockStatus2")->required();
    set->add_option("VALUE", o.setValue, "Its value, for example 1 or '{\"Weapons\":[0,1,2,3]}'")->required();
    auto* outbox = app.add_subcommand("outbox", "Inspect the analytics outbox");
    outbox->require_subcommand(1);
    auto* outboxDump =
        outbox->add_subcommand("dump", "Print the recorded SDK calls in order, one JSON object a line");
    for (auto* sub : {dump, reset, set, outboxDump}) {
        sub->add_option("--data-dir", o.dataDir, "Folder of the save store and the analytics outbox")
            ->check(named);
        sub->add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off");
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "barrage: " << e.what() << " (see --help)\n";
        return 2;
    }
    if (auto why = BadValue(o)) {
        std::cerr << "barrage: " << *why << "\n";
        return 2;
    }
    SetUpLog(o.logLevel);
    try {
        if (dump->parsed()) return StoreDump(o);
        if (reset->parsed()) return StoreReset(o);
        if (set->parsed()) return StoreSet(o);
        if (outboxDump->parsed()) return OutboxDump(o);
        return RunGame(o);
    } catch (const engine::ContentError& e) {
        std::cerr << "barrage: bad content: " << e.what() << "\n";
        return 2;
    } catch (const engine::StoreError& e) {
        std::cerr << "barrage: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "barrage: " << e.what() << "\n";
        return 1;
    }
}
