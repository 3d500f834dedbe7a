// The barrage program: options, the save-store and outbox commands, and the game loop.
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/content/content_library.h"
#include "engine/core/engine.h"
#include "engine/input/touch_input.h"
#include "engine/sdk/outbox.h"
#include "engine/sdk/platform.h"
#include "engine/store/sqlite_store.h"
#include "frontend/autoplay_driver.h"
#include "frontend/desktop.h"
#include "game/levels/level_manager.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    bool headless = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    uint64_t seed = 1;
    std::string dataDir;
    std::string contentDir;
    std::string logLevel = "info";
    std::string scene;
    bool autoplay = false;
    std::string screenshot;
    std::optional<long> atFrame;
    std::optional<int> level;
    bool mute = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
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
    return BARRAGE_CONTENT_DIR;
}

void SetUpLog(const std::string& level) {
    auto logger = spdlog::stderr_color_mt("barrage");
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%l] %v");
    spdlog::set_level(spdlog::level::from_str(level));
}

int StoreDump(const Options& o) {
    auto store = engine::SqliteStore::Open(DataDir(o) / "store.db");
    std::cout << store->ToJson().dump(2) << "\n";
    return 0;
}

int StoreReset(const Options& o) {
    auto store = engine::SqliteStore::Open(DataDir(o) / "store.db");
    store->DeleteAll();
    spdlog::info("save store {} cleared", store->file().string());
    return 0;
}

int OutboxDump(const Options& o) {
    auto outbox = engine::Outbox::Open(DataDir(o) / "outbox.db");
    outbox->DumpLines(std::cout);
    return 0;
}

// Refuses option combinations that cannot work, so nothing is silently ignored.
std::optional<std::string> Unsupported(const Options& o) {
    if (o.screenshot.empty() != !o.atFrame) return "--screenshot and --at-frame go together";
    return std::nullopt;
}

int RunGame(const Options& o) {
    if (auto why = Unsupported(o)) {
        std::cerr << "barrage: " << *why << "\n";
        return 2;
    }
    engine::ContentLibrary content(ContentDir(o));
    const fs::path data = DataDir(o);
    auto store = engine::SqliteStore::Open(data / "store.db");

    engine::EngineOptions eo;
    eo.seed = o.seed;
    engine::Engine engine(eo);
    engine.SetStore(store.get());
    engine.SetContent(&content);
    content.ApplyProject(engine.layers());
    engine::InstallPlatform(
        engine::MakeOutboxPlatform(data / "outbox.db", [&engine] { return engine.time().now; }),
        engine.services());

    if (o.level) engine.services().Set(std::make_shared<game::LevelChoice>(game::LevelChoice{*o.level - 1}));
    frontend::AutoplayDriver autoplay(engine);
    if (o.autoplay) engine.input().SetDriver(&autoplay);

    const std::string first = o.scene.empty() ? content.firstScene() : o.scene;
    engine.LoadScene(first);
    spdlog::info("starting with scene '{}' (seed {}, data in {})", first, o.seed, data.string());

    auto stop = [&] {
        if (engine.quitRequested()) return true;
        if (o.frames && engine.time().frame >= static_cast<uint64_t>(*o.frames)) return true;
        return o.seconds && engine.time().now >= *o.seconds - 1e-9;
    };
    if (!o.screenshot.empty()) {
        // Offscreen: run to the frame, draw it, write it.
        auto renderer = frontend::OffscreenRenderer::Create(o.width, o.height);
        if (!renderer) return 2;
        while (engine.time().frame < static_cast<uint64_t>(*o.atFrame) && !engine.quitRequested())
            engine.RunFrame();
        if (!renderer->CapturePng(engine, o.screenshot)) return 1;
        spdlog::info("frame {} written to {}", engine.time().frame, o.screenshot);
        return 0;
    }
    if (!o.headless) {
        frontend::DesktopOptions desktop;
        desktop.width = o.width;
        desktop.height = o.height;
        desktop.fullscreen = o.fullscreen;
        desktop.mute = o.mute;
        desktop.dataDir = data;
        const int status = frontend::RunDesktop(engine, desktop, stop);
        if (o.autoplay) engine.input().SetDriver(nullptr);
        return status;
    }
    while (!stop()) engine.RunFrame();
    spdlog::info("stopped after {} frames ({:.2f} s of game time) in scene '{}'", engine.time().frame,
                 engine.time().now, engine.scene().name());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{
        "Barrage: aim, and let the loadout fire. Arrows, a sword, grenades and nukes against marching "
        "enemies."};
    app.add_flag("--headless", o.headless, "Run without a window or sound");
    app.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::PositiveNumber);
    app.add_option("--seconds", o.seconds, "Stop after S seconds of game time")->check(CLI::PositiveNumber);
    app.add_option("--seed", o.seed, "Seed of the random source (a run is repeatable for a seed)");
    app.add_option("--data-dir", o.dataDir, "Folder of the save store and the analytics outbox");
    app.add_option("--content", o.contentDir, "Content folder (scenes, templates, levels)");
    app.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));
    app.add_option("--scene", o.scene,
                   "Start with this scene of the content folder instead of the first one");
    app.add_flag("--autoplay", o.autoplay,
                 "A driver that aims at live enemies and presses start, next and retry");
    app.add_option("--screenshot", o.screenshot, "Render a frame offscreen to this PNG file, then exit");
    app.add_option("--at-frame", o.atFrame, "The frame --screenshot renders")->check(CLI::PositiveNumber);
    app.add_option("--level", o.level, "Play only this level (1 is the first of the authored order)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--mute", o.mute, "No sound");
    app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    app.add_option("--width", o.width, "Window width")->check(CLI::Range(320, 7680));
    app.add_option("--height", o.height, "Window height")->check(CLI::Range(240, 4320));
    app.get_formatter()->column_width(34);

    auto* store = app.add_subcommand("store", "Inspect or clear the saved progress");
    store->require_subcommand(1);
    auto* dump = store->add_subcommand("dump", "Print every saved key with its value as one JSON object");
    auto* reset = store->add_subcommand("reset", "Clear the saved progress");
    auto* outbox = app.add_subcommand("outbox", "Inspect the analytics outbox");
    outbox->require_subcommand(1);
    auto* outboxDump =
        outbox->add_subcommand("dump", "Print the recorded SDK calls in order, one JSON object a line");
    for (auto* sub : {dump, reset, outboxDump}) {
        sub->add_option("--data-dir", o.dataDir, "Folder of the save store and the analytics outbox");
        sub->add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off");
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "barrage: " << e.what() << " (see --help)\n";
        return 2;
    }
    SetUpLog(o.logLevel);
    try {
        if (dump->parsed()) return StoreDump(o);
        if (reset->parsed()) return StoreReset(o);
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
