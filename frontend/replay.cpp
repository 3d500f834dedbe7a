/*
 * Records a play session frame by frame, stores it as a text file of JSON lines and feeds it back
 * to the engine. While recording, Pressed collects presses until Latched closes the frame with its
 * time step, swipe axes and keys. On playback BeginFrame supplies the step and Poll the input, and
 * presses are made again on the same side of the input poll as when they were recorded.
 * CannotReplay compares version and content and looks for an existing save, since a replay depends
 * on all three.
 */
#include "frontend/replay.h"

#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "game/flow/pause_menu.h"

namespace fs = std::filesystem;

namespace frontend {
namespace {

// Written to the header and compared on load; a file with another number is refused.
constexpr int kFormat = 1;

// The fifth value of a press is a sum: 1 if it came during the input poll, plus 2 if it was a tap.
// So 1 and 3 are inside the poll, 0 and 2 outside.
bool Inside(const std::array<float, 5>& press) {
    return press[4] == 1.0f || press[4] == 3.0f;
}

// The first four values are the pixel position and the screen size it was measured in. Codes 2 and
// 3 are taps.
void Make(engine::Engine& engine, const std::array<float, 5>& press) {
    const bool tap = press[4] >= 2.0f;
    if (tap) engine::TapAt(engine, {press[0], press[1]}, {press[2], press[3]});
    else engine::PressAt(engine, {press[0], press[1]}, {press[2], press[3]});
}

// FNV-1a: xor first, then multiply. The hash so far is passed in, so calls can be chained over
// several pieces of data.
uint64_t Fnv(uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

nlohmann::json FrameToJson(const ReplayFrame& f) {
    nlohmann::json j = nlohmann::json::array({f.delta});
    // An idle frame is just [step]. As soon as one other value is set, both axes and the keys are
    // written too, because the reader goes by position: a step of 0.5 with mouseX 2 gives
    // [0.5,2.0,0.0,""].
    if (f.mouseX != 0.0f || f.mouseY != 0.0f || !f.keys.empty() || !f.presses.empty()) {
        j.push_back(f.mouseX);
        j.push_back(f.mouseY);
        j.push_back(f.keys);
        if (!f.presses.empty()) j.push_back(f.presses);
    }
    return j;
}

// A frame as written: [step] or [step, x, y, keys] or [step, x, y, keys, presses].
std::optional<ReplayFrame> FrameFromJson(const nlohmann::json& j) {
    // A line that is not valid JSON arrives as a discarded value, which is no array, and is
    // refused here as well.
    if (!j.is_array() || (j.size() != 1 && j.size() != 4 && j.size() != 5) || !j[0].is_number())
        return std::nullopt;
    ReplayFrame f;
    f.delta = j[0].get<float>();
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(f.delta > 0.0f)) return std::nullopt;
    if (j.size() == 1) return f;
    if (!j[1].is_number() || !j[2].is_number() || !j[3].is_string()) return std::nullopt;
    f.mouseX = j[1].get<float>();
    f.mouseY = j[2].get<float>();
    f.keys = j[3].get<std::string>();
    if (j.size() == 5) {
        if (!j[4].is_array()) return std::nullopt;
        for (const auto& p : j[4]) {
            if (!p.is_array() || p.size() != 5) return std::nullopt;
            std::array<float, 5> press{};
            for (size_t i = 0; i < 5; ++i) {
                if (!p[i].is_number()) return std::nullopt;
                press[i] = p[i].get<float>();
            }
            f.presses.push_back(press);
        }
    }
    return f;
}

}  // namespace

std::string ContentDigest(const fs::path& contentDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // Directory order is unspecified, and the hash depends on order, so the paths are sorted
    // first.
    std::sort(files.begin(), files.end());
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const fs::path& file : files) {
        // The path relative to the folder is hashed, so the same content gives the same digest
        // wherever it is kept, while a renamed file changes it.
        hash = Fnv(hash, fs::relative(file, contentDir).generic_string());
        // The zero byte marks where the name ends; without it, name "ab" with content "c" would
        // hash like name "a" with content "bc".
        hash = Fnv(hash, std::string_view("\0", 1));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        hash = Fnv(hash, bytes);
        hash = Fnv(hash, std::string_view("\0", 1));
    }
    // Sixteen hex digits and the terminating zero.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

bool SaveReplay(const Replay& replay, const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Everything goes to a side file that is renamed at the end, so a write that fails halfway
    // leaves an earlier replay under the final name untouched.
    const fs::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        const ReplayHeader& h = replay.header;
        // The frame count is stored up front so that LoadReplay can notice a file with missing
        // lines.
        nlohmann::json header = {
            {"replay", kFormat}, {"version", h.version}, {"content", h.contentDigest},    {"seed", h.seed},
            {"scene", h.scene},  {"store", h.store},     {"frames", replay.frames.size()}};
        if (h.level) header["level"] = *h.level;
        out << header.dump() << '\n';
        for (const ReplayFrame& f : replay.frames) out << FrameToJson(f).dump() << '\n';
        // Buffered data has to be written out before the stream is tested, or a full disk could go
        // unnoticed. A folder that could not be created shows up here too, as the stream never
        // opened. The enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            fs::remove(part, ec);
            return false;
        }
    }
    fs::rename(part, file, ec);
    return !ec;
}

std::optional<Replay> LoadReplay(const fs::path& file, std::string& why) {
    std::ifstream in(file);
    if (!in) {
        why = "cannot be read";
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    // With exceptions turned off, bad JSON gives a discarded value; the is_object test comes first
    // because value() throws on anything but an object.
    const nlohmann::json h = nlohmann::json::parse(line, nullptr, false);
    if (!h.is_object() || h.value("replay", 0) != kFormat || !h.contains("frames") ||
        !h["frames"].is_number_unsigned()) {
        why = "is not a replay of this program";
        return std::nullopt;
    }
    Replay r;
    try {
        r.header.version = h.at("version").get<std::string>();
        r.header.contentDigest = h.at("content").get<std::string>();
        r.header.seed = h.at("seed").get<uint64_t>();
        r.header.scene = h.at("scene").get<std::string>();
        r.header.store = h.at("store");
        if (h.contains("level")) r.header.level = h.at("level").get<int>();
    } catch (const nlohmann::json::exception&) {
        why = "has a damaged header";
        return std::nullopt;
    }
    // The store is copied as raw JSON, so the block above accepts any type for it; RestoreStore
    // needs keys and values.
    if (!r.header.store.is_object()) {
        why = "has a damaged header";
        return std::nullopt;
    }
    const size_t count = h["frames"].get<size_t>();
    while (std::getline(in, line)) {
        auto frame = FrameFromJson(nlohmann::json::parse(line, nullptr, false));
        if (!frame) {
            why = "has a damaged frame " + std::to_string(r.frames.size() + 1);
            return std::nullopt;
        }
        r.frames.push_back(std::move(*frame));
    }
    // A header that promises 100 frames followed by 60 good lines gives "is cut short (60 of 100
    // frames)".
    if (r.frames.size() != count) {
        why =
            "is cut short (" + std::to_string(r.frames.size()) + " of " + std::to_string(count) + " frames)";
        return std::nullopt;
    }
    return r;
}

nlohmann::json StoreSnapshot(const engine::KeyValueStore& store) {
    return store.ToJson();
}

// Writes the snapshot's integers and strings and skips values of other types. Keys that the store
// already has but the snapshot lacks are not removed here.
void RestoreStore(const nlohmann::json& snapshot, engine::KeyValueStore& store) {
    for (const auto& [key, value] : snapshot.items()) {
        if (value.is_number_integer())
            store.SetInt(key, value.get<int32_t>());
        else if (value.is_string())
            store.SetString(key, value.get<std::string>());
    }
}

std::shared_ptr<ReplayRecorder> ReplayRecorder::Attach(engine::Engine& engine, ReplayHeader header) {
    std::shared_ptr<ReplayRecorder> recorder(new ReplayRecorder(engine, std::move(header)));
    engine.services().Set<engine::PressObserver>(recorder);
    // The observer holds a plain pointer, so the recorder must stay alive for as long as the input
    // can call it.
    engine.input().SetLatchObserver([r = recorder.get()](const engine::InputFrame& f) { r->Latched(f); });
    return recorder;
}

ReplayRecorder::ReplayRecorder(engine::Engine& engine, ReplayHeader header) : engine_(engine) {
    replay_.header = std::move(header);
}

ReplayRecorder::~ReplayRecorder() = default;

void ReplayRecorder::Pressed(glm::vec2 screenPixel, glm::vec2 screenSize, Kind kind) {
    // The pause menu's presses change no play (and a replay never pauses).
    if (game::PauseMenu::instance && game::PauseMenu::instance->IsOpen()) return;
    // Builds the code that Inside and Make read: a tap during the poll is 1 + 2 = 3, a press
    // outside it is 0.
    const float how = (engine_.input().polling() ? 1.0f : 0.0f) + (kind == Kind::Tap ? 2.0f : 0.0f);
    pending_.push_back({screenPixel.x, screenPixel.y, screenSize.x, screenSize.y, how});
}

// Closes one frame: the presses gathered since the previous latch move into it, and pending_
// starts empty for the next.
void ReplayRecorder::Latched(const engine::InputFrame& frame) {
    ReplayFrame f;
    f.delta = engine_.time().delta;
    f.mouseX = frame.mouseX;
    f.mouseY = frame.mouseY;
    f.keys.assign(frame.keysDown.begin(), frame.keysDown.end());
    f.presses = std::move(pending_);
    pending_.clear();
    replay_.frames.push_back(std::move(f));
}

// Returns the step of the coming frame without moving on; Poll does that. begun_ remembers the
// frame whose outside presses were made, so a second call before Poll returns the same step but
// does not press again. After the last frame the result is 0.
float ReplayPlayer::BeginFrame() {
    if (done()) return 0.0f;
    const ReplayFrame& f = replay_.frames[next_];
    if (begun_ != next_) {
        begun_ = next_;
        for (const auto& p : f.presses)
            if (!Inside(p)) Make(engine_, p);
    }
    return f.delta;
}

// Uses up the frame that BeginFrame announced, making its inside presses first. Once the replay is
// done, the input frame is left as it came.
void ReplayPlayer::Poll(engine::InputFrame& frame) {
    if (done()) return;
    const ReplayFrame& f = replay_.frames[next_++];
    for (const auto& p : f.presses)
        if (Inside(p)) Make(engine_, p);
    frame.mouseX += f.mouseX;
    frame.mouseY += f.mouseY;
    for (char k : f.keys) frame.keysDown.insert(k);
}

// An empty result means the replay can be played; otherwise the string says why not. The version
// is compared first, as the digest has to read every content file.
std::optional<std::string> CannotReplay(const Replay& replay, const fs::path& contentDir,
                                        const fs::path& dataDir, const std::string& version) {
    if (replay.header.version != version)
        return "was made by barrage " + replay.header.version + ", and this is " + version;
    const std::string here = ContentDigest(contentDir);
    if (replay.header.contentDigest != here)
        return "was made with other content (digest " + replay.header.contentDigest + ", here " + here + ")";
    std::error_code ec;
    for (const char* file : {"store.db", "outbox.db"})
        if (fs::exists(dataDir / file, ec))
            return "plays on a save of its own, and " + dataDir.string() +
                   " holds one: give an empty --data-dir";
    return std::nullopt;
}

fs::path FreshReplayDataDir() {
    std::string pattern = (fs::temp_directory_path() / "barrage-replay-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in the string itself, so pattern then holds
    // the real path.
    if (!::mkdtemp(pattern.data())) return fs::temp_directory_path() / "barrage-replay";
    return pattern;
}

// The name carries the UTC time, and SaveReplay creates the replays folder if needed. An empty
// path tells the caller that nothing was saved.
fs::path SaveReplayInto(const ReplayRecorder& recorder, const fs::path& dataDir) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char name[64];
    std::strftime(name, sizeof name, "replay-%Y%m%dT%H%M%SZ.jsonl", &utc);
    const fs::path file = dataDir / "replays" / name;
    if (!SaveReplay(recorder.replay(), file)) {
        spdlog::error("cannot write a replay to {}", file.string());
        return {};
    }
    spdlog::info("replay of {} frames saved to {}", recorder.replay().frames.size(), file.string());
    return file;
}

}  // namespace frontend
