#pragma once
// Exact replays: a run's seed, content digest, program version, starting save and its input as fed
// to the touch input (per frame: the step, the swipe deltas, the keys and the presses with their
// screen position). Played back, the run is the same frame for frame.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/ui/ui_input.h"

namespace engine {
class Engine;
class KeyValueStore;
}  // namespace engine

namespace frontend {

struct ReplayHeader {
    std::string version;        // the program's
    std::string contentDigest;  // of the content folder, see ContentDigest
    uint64_t seed = 0;
    std::string scene;                                // the first scene
    std::optional<int> level;                         // --level, when given
    nlohmann::json store = nlohmann::json::object();  // the save as the run found it
};

struct ReplayFrame {
    float delta = 0.0f;  // the frame's step
    float mouseX = 0.0f, mouseY = 0.0f;
    std::string keys;
    // Pixel x, y, screen width, height, and how: 1 when pressed inside the frame (by a driver's
    // poll), 0 when before it (a click between frames), plus 2 for a tap rather than a press.
    std::vector<std::array<float, 5>> presses;
    bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
};

// A digest of every file of the content folder (paths and bytes), as 16 hex digits.
std::string ContentDigest(const std::filesystem::path& contentDir);

// Writes the replay (a JSON header line, then a line a frame) through a temporary file, so a
// replay file is whole or absent. False when it cannot be written.
bool SaveReplay(const Replay& replay, const std::filesystem::path& file);
// Reads a replay; nothing, with the reason in `why`, when the file is missing or malformed.
std::optional<Replay> LoadReplay(const std::filesystem::path& file, std::string& why);

// The save as a JSON object, and back into an empty store.
nlohmann::json StoreSnapshot(const engine::KeyValueStore& store);
void RestoreStore(const nlohmann::json& snapshot, engine::KeyValueStore& store);

// Records every latched frame of the engine and every press, from construction until destroyed.
class ReplayRecorder final : public engine::PressObserver {
  public:
    static std::shared_ptr<ReplayRecorder> Attach(engine::Engine& engine, ReplayHeader header);
    ~ReplayRecorder() override;
    void Pressed(glm::vec2 screenPixel, glm::vec2 screenSize, Kind kind) override;
    const Replay& replay() const { return replay_; }

  private:
    explicit ReplayRecorder(engine::Engine& engine, ReplayHeader header);
    void Latched(const engine::InputFrame& frame);
    engine::Engine& engine_;
    Replay replay_;
    std::vector<std::array<float, 5>> pending_;  // presses since the last latch
};

// Feeds a replay's frames back as the only input: presses at their frame, then its swipe and keys.
class ReplayPlayer final : public engine::InputDriver {
  public:
    ReplayPlayer(engine::Engine& engine, const Replay& replay) : engine_(engine), replay_(replay) {}
    bool done() const { return next_ >= replay_.frames.size(); }
    // Makes the presses that came before the next frame and answers its step; run the frame next.
    float BeginFrame();
    void Poll(engine::InputFrame& frame) override;

  private:
    engine::Engine& engine_;
    const Replay& replay_;
    size_t next_ = 0;
    size_t begun_ = SIZE_MAX;  // the frame whose earlier presses were made (a paused window repeats)
};

// Why the replay cannot be played here (other program version, other content, a data folder that
// already holds a save), or nothing.
std::optional<std::string> CannotReplay(const Replay& replay, const std::filesystem::path& contentDir,
                                        const std::filesystem::path& dataDir, const std::string& version);
// A new empty folder for a replay's save, under the system's temporary folder.
std::filesystem::path FreshReplayDataDir();
// Saves the recorder's run so far into <data>/replays/replay-<UTC time>.jsonl; the path, or empty.
std::filesystem::path SaveReplayInto(const ReplayRecorder& recorder, const std::filesystem::path& dataDir);

}  // namespace frontend
