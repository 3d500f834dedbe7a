#pragma once
// Reading content JSON: a parse that names the JSON path of what it could not read (a number out
// of range, a syntax error) and refuses nesting deeper than a fixed limit, so no later walk over
// the values can run out of stack.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Deepest nesting of JSON arrays and objects a content file may use (the authored files use 16).
inline constexpr size_t kMaxJsonDepth = 200;

// Parses one content file's text; throws ContentError naming `label` and the JSON path.
nlohmann::json ParseContentJson(std::string_view text, const std::string& label);
// Reads and parses a content file; throws ContentError when it cannot be read or parsed.
nlohmann::json ReadContentFile(const std::filesystem::path& file, const std::string& label);

// "/objects/3/children/0" from its segments; a very deep path keeps its two ends.
std::string JsonPathText(const std::vector<std::string>& segments);

}  // namespace engine
