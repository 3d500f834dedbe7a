#pragma once
// The player's own settings (sound volume, aim sensitivity, the window, an analytics collector), kept in a
// small JSON file of their own in the data folder, apart from the saved progress. Reading never fails and
// never loses the player's file without saying so: a missing file gives the defaults, a bad value its
// default, and a file that cannot be read at all is moved aside; each case logs one line. Writing
// is atomic: a crash mid-write leaves the old file whole.
#include <filesystem>
#include <string>
#include <vector>

namespace game {

struct PlayerSettings {
    static constexpr float kMinVolume = 0.0f, kMaxVolume = 1.0f;
    static constexpr float kMinSensitivity = 0.25f, kMaxSensitivity = 4.0f;
    static constexpr int kMinWidth = 320, kMaxWidth = 7680;
    static constexpr int kMinHeight = 240, kMaxHeight = 4320;

    float volume = 0.8f;          // the sound's master volume, 0 to 1
    float aimSensitivity = 1.0f;  // multiplies the swipe of the mouse or finger
    bool fullscreen = false;
    int width = 1280;  // the window's size when not fullscreen
    int height = 720;
    // A collector the analytics outbox is also delivered to (an http:// or https:// URL); empty for
    // none. --analytics-endpoint wins over it.
    std::string analyticsEndpoint;

    bool operator==(const PlayerSettings&) const = default;
};

// The settings in a JSON text. A value that is missing keeps its default; one of the wrong type or
// out of its range keeps its default too and is described in `problems`, as is an unknown key.
// Throws std::runtime_error when the text is not a JSON object at all.
PlayerSettings ParseSettings(const std::string& text, std::vector<std::string>& problems);
// The JSON text of the settings, as the file holds it.
std::string SettingsJson(const PlayerSettings& settings);

// Reads the settings file. Missing: the defaults, one info line. Unreadable or not a JSON object:
// the defaults, the file renamed to <name>.bad-<UTC stamp>, one warning naming both. Bad values:
// their defaults, one warning naming them.
PlayerSettings LoadSettingsFile(const std::filesystem::path& file);
// Writes the settings atomically (a temporary file beside it, flushed to disk, then renamed over
// it), creating the folder when needed. False with one warning when it cannot; the old file stays.
bool SaveSettingsFile(const std::filesystem::path& file, const PlayerSettings& settings);

// The settings of this run, as a service on the engine: the pause menu changes them, the desktop
// program applies them and remembers the window. Without a file (tests) nothing is written.
class SettingsService {
  public:
    static constexpr const char* kFileName = "settings.json";

    explicit SettingsService(std::filesystem::path file = {}, PlayerSettings values = {})
        : file_(std::move(file)), values_(values) {}

    const PlayerSettings& values() const { return values_; }
    const std::filesystem::path& file() const { return file_; }
    // Takes the values, each kept within its range (volume and sensitivity to hundredths, as the
    // file keeps them), and writes the file when anything changed.
    void Set(PlayerSettings values);

  private:
    std::filesystem::path file_;
    PlayerSettings values_;
};

}  // namespace game
