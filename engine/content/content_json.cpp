/*
 * Parses content JSON while following the parser's events, so that a failure can be reported with
 * the place where it happened. ReadContentFile loads the text and hands it to ParseContentJson,
 * whose callback feeds a PathTracker one event at a time. The tracker is declared outside the try
 * block, so the handlers can still ask it for the path and put that in a ContentError.
 */
#include "engine/content/content_json.h"

#include <fstream>
#include <sstream>

#include "engine/content/content_error.h"

namespace engine {
namespace {

using nlohmann::json;

// Follows the parser's events to know the JSON path of the value being read.
class PathTracker {
  public:
    struct TooDeep {};

    // Keeps one Level for each array or object still open; returning true tells the parser to keep
    // the value.
    bool OnEvent(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // Tested before the push, so 200 open levels are accepted and the 201st start
                // throws.
                if (levels_.size() >= kMaxJsonDepth) throw TooDeep{};
                levels_.push_back({event == json::parse_event_t::array_start, 0, {}, false});
                break;
            case json::parse_event_t::key:
                levels_.back().key = parsed.get<std::string>();
                levels_.back().hasKey = true;
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels_.pop_back();
                // The array or object just closed may itself be an element of an array, whose
                // index then moves on.
                Advance();
                break;
            case json::parse_event_t::value:
                Advance();
                break;
        }
        return true;
    }

    // For {"a": [1, 2, x the key sets "a" and two values move the index from 0 to 2, so the error
    // is placed at /a/2.
    std::string Path() const {
        std::vector<std::string> segments;
        for (const Level& l : levels_) {
            if (l.array)
                segments.push_back(std::to_string(l.index));
            else if (l.hasKey)
                segments.push_back(l.key);
        }
        return JsonPathText(segments);
    }

  private:
    struct Level {
        bool array;
        size_t index;
        std::string key;
        bool hasKey;
    };
    void Advance() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
    }
    std::vector<Level> levels_;
};

// The library's message without its "[json.exception.parse_error.101] " prefix.
std::string Reason(const json::exception& e) {
    std::string what = e.what();
    if (!what.empty() && what.front() == '[') {
        const size_t end = what.find("] ");
        if (end != std::string::npos) what.erase(0, end + 2);
    }
    return what;
}

}  // namespace

// Up to 24 segments are written in full. With 30, the first 8 are followed by "/...(14 more)"; i
// is then set to 21 and the loop's increment resumes at 22, which leaves the last 8.
std::string JsonPathText(const std::vector<std::string>& segments) {
    constexpr size_t kEnds = 8;
    std::string p;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments.size() > 3 * kEnds && i == kEnds) {
            p += "/...(" + std::to_string(segments.size() - 2 * kEnds) + " more)";
            i = segments.size() - kEnds - 1;
            continue;
        }
        p += "/" + segments[i];
    }
    return p;
}

json ParseContentJson(std::string_view text, const std::string& label) {
    PathTracker tracker;
    try {
        return json::parse(text.begin(), text.end(),
                           [&tracker](int, json::parse_event_t event, json& parsed) {
                               return tracker.OnEvent(event, parsed);
                           });
    } catch (const PathTracker::TooDeep&) {
        throw ContentError(label, tracker.Path(),
                           "nested deeper than " + std::to_string(kMaxJsonDepth) + " arrays and objects");
    } catch (const json::parse_error& e) {
        // This handler and the next must stand before the one for json::exception, their base
        // class, which would otherwise take both.
        throw ContentError(label, tracker.Path(), "malformed JSON: " + Reason(e));
    } catch (const json::out_of_range& e) {
        throw ContentError(label, tracker.Path(), "a number out of range: " + Reason(e));
    } catch (const json::exception& e) {
        throw ContentError(label, tracker.Path(), "unreadable JSON: " + Reason(e));
    }
}

json ReadContentFile(const std::filesystem::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(label, "", "cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ContentError(label, "", "cannot be read");
    return ParseContentJson(text.view(), label);
}

}  // namespace engine
