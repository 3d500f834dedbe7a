/*
 * Stores the player's settings as a JSON file and holds the live copy. Loading checks each value
 * separately and keeps the default for whatever is absent or wrong; a file that cannot be read as
 * a whole is renamed out of the way. SettingsService::Set rounds and clamps new values and saves
 * only on a change. Saving writes a temporary file, flushes it and renames it over the old one, so
 * a failed write leaves the earlier settings in place.
 */
#include "game/flow/player_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "engine/sdk/outbox_delivery.h"

namespace game {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

std::string UtcStamp() {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// <file>.bad-<stamp>, with -2, -3... when that name is taken.
fs::path AsideName(const fs::path& file) {
    // The stamp resolves only to seconds, so two files set aside within the same second need the
    // numbered suffix.
    const std::string base = file.string() + ".bad-" + UtcStamp();
    fs::path aside = base;
    for (int n = 2; fs::exists(aside); ++n) aside = base + "-" + std::to_string(n);
    return aside;
}

// Writes `out` only when the key is present, of the right kind and within lo to hi; otherwise
// `out` keeps the default it came with. An absent key is silent, a bad one adds a line to
// `problems`.
template <class T>
void ReadNumber(const Json& j, const char* key, T lo, T hi, T& out, std::vector<std::string>& problems) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    const bool integral = std::is_integral_v<T>;
    // A whole-number setting refuses 1280.0, which JSON parsing yields as a floating-point value,
    // while a fractional setting accepts a plain 1.
    if (integral ? !it->is_number_integer() : !it->is_number()) {
        problems.push_back(std::string(key) + " " + it->dump() + " is not " +
                           (integral ? "a whole number" : "a number"));
        return;
    }
    // The range is tested as a double before the conversion to T, so a number too large for T is
    // refused instead of being narrowed.
    const double v = it->get<double>();
    if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
        std::ostringstream why;
        why << key << " " << it->dump() << " is outside " << lo << " to " << hi;
        problems.push_back(why.str());
        return;
    }
    out = it->get<T>();
}

bool WriteWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked: if 50 of 120 go out, the next round sends the
        // remaining 70 from offset 50. An interrupted call is retried, and a result of 0 counts as
        // failure so the loop cannot spin.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The rename is on disk once the folder is.
void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The rename has already happened by now, so a folder that cannot be opened is not reported as
    // a failed save.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PlayerSettings ParseSettings(const std::string& text, std::vector<std::string>& problems) {
    // With exceptions turned off the parser returns a discarded value. Text unusable as a whole
    // throws from here, whereas a single bad key only lands in `problems`.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error("it is not valid JSON");
    if (!j.is_object()) throw std::runtime_error("it holds no JSON object");
    PlayerSettings s;
    using P = PlayerSettings;
    ReadNumber(j, "volume", P::kMinVolume, P::kMaxVolume, s.volume, problems);
    ReadNumber(j, "aimSensitivity", P::kMinSensitivity, P::kMaxSensitivity, s.aimSensitivity, problems);
    ReadNumber(j, "width", P::kMinWidth, P::kMaxWidth, s.width, problems);
    ReadNumber(j, "height", P::kMinHeight, P::kMaxHeight, s.height, problems);
    if (const auto it = j.find("fullscreen"); it != j.end()) {
        if (it->is_boolean())
            s.fullscreen = it->get<bool>();
        else
            problems.push_back("fullscreen " + it->dump() + " is not true or false");
    }
    // An empty text is accepted without calling CheckEndpoint, and SettingsJson leaves it out when
    // saving.
    if (const auto it = j.find("analyticsEndpoint"); it != j.end()) {
        const std::optional<std::string> bad =
            it->is_string() ? (it->get<std::string>().empty() ? std::nullopt
                                                              : engine::CheckEndpoint(it->get<std::string>()))
                            : std::optional<std::string>("not a text");
        if (bad)
            problems.push_back("analyticsEndpoint is not a usable URL (" + *bad + ")");
        else
            s.analyticsEndpoint = it->get<std::string>();
    }
    // A new setting must be listed here as well as read above, or its valid key is reported as
    // unknown. Unknown keys are not carried over: SettingsJson writes only the fields it names.
    static const char* const kKnown[] = {"volume", "aimSensitivity", "fullscreen",
                                         "width",  "height",         "analyticsEndpoint"};
    for (const auto& [key, value] : j.items())
        if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return key == k; }))
            problems.push_back("unknown key '" + key + "'");
    return s;
}

std::string SettingsJson(const PlayerSettings& s) {
    // Two decimals, as the menu steps them, so the file reads 0.8 and not 0.800000011920929.
    auto rounded = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    const Json j = {{"volume", rounded(s.volume)},
                    {"aimSensitivity", rounded(s.aimSensitivity)},
                    {"fullscreen", s.fullscreen},
                    {"width", s.width},
                    {"height", s.height}};
    Json out = j;
    if (!s.analyticsEndpoint.empty()) out["analyticsEndpoint"] = s.analyticsEndpoint;
    return out.dump(2) + "\n";
}

PlayerSettings LoadSettingsFile(const fs::path& file) {
    std::error_code ec;
    // Only a definite "does not exist" gives silent defaults. If the check itself fails, ec stays
    // set and the test inside the try block treats the file as unreadable.
    if (!fs::exists(file, ec) && !ec) {
        spdlog::info("settings: no {} yet, using the defaults", file.string());
        return {};
    }
    std::vector<std::string> problems;
    try {
        std::ifstream in(file, std::ios::binary);
        if (ec || !in.is_open()) throw std::runtime_error("it cannot be opened");
        std::ostringstream text;
        text << in.rdbuf();
        PlayerSettings s = ParseSettings(text.str(), problems);
        if (!problems.empty())
            spdlog::warn("settings: {}: {}; those keep their defaults", file.string(), Join(problems));
        return s;
    } catch (const std::exception& e) {
        // Moved aside rather than overwritten later, so a hand edit gone wrong can be mended.
        const fs::path aside = AsideName(file);
        fs::rename(file, aside, ec);
        if (ec)
            spdlog::warn(
                "settings: {} cannot be read ({}); using the defaults (it could not be moved aside: {})",
                file.string(), e.what(), ec.message());
        else
            spdlog::warn("settings: {} cannot be read ({}); using the defaults, the file is kept as {}",
                         file.string(), e.what(), aside.string());
        return {};
    }
}

bool SaveSettingsFile(const fs::path& file, const PlayerSettings& settings) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::create_directories(folder, ec);
    // Sits in the same folder so the rename stays within one file system; the process id keeps two
    // running copies from writing the same temporary file.
    const fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const std::string text = SettingsJson(settings);
    auto fail = [&](const std::string& why) {
        spdlog::warn("settings: cannot write {} ({}); the old file stays as it was", file.string(), why);
        fs::remove(temp, ec);
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::strerror(errno));
    // The data is flushed before the rename; otherwise a power loss could leave the final name on
    // a file whose contents never reached the disk.
    const bool written = WriteWhole(fd, text) && ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    const std::string why = written ? "" : std::strerror(errno);
    // A close error is reported only when the write succeeded, so an earlier failure keeps its own
    // message.
    if (::close(fd) != 0 && written) return fail(std::strerror(errno));
    if (!written) return fail(why);
    fs::rename(temp, file, ec);
    if (ec) return fail(ec.message());
    SyncFolder(folder);
    return true;
}

void SettingsService::Set(PlayerSettings v) {
    using P = PlayerSettings;
    // Hundredths, as the file keeps them, so what is held is what is read back.
    auto hundredths = [](float x) {
        return static_cast<float>(std::round(static_cast<double>(x) * 100.0) / 100.0);
    };
    // Rounding comes first and clamping last, so the result is within the limits whatever the
    // rounding gives: 0.847 is held as 0.85, and 1.1 as 1.
    v.volume = std::clamp(hundredths(v.volume), P::kMinVolume, P::kMaxVolume);
    v.aimSensitivity = std::clamp(hundredths(v.aimSensitivity), P::kMinSensitivity, P::kMaxSensitivity);
    v.width = std::clamp(v.width, P::kMinWidth, P::kMaxWidth);
    v.height = std::clamp(v.height, P::kMinHeight, P::kMaxHeight);
    // Compared after rounding and clamping, so a step beyond a limit that is already reached
    // causes no disk write.
    if (v == values_) return;
    values_ = v;
    // The new values stay in force even if saving fails; SaveSettingsFile logs the reason. With an
    // empty path they are held in memory only.
    if (!file_.empty()) SaveSettingsFile(file_, values_);
}

}  // namespace game
