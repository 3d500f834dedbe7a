#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A content file that cannot be used: names the file, the JSON path and what was expected.
class ContentError : public std::runtime_error {
  public:
    ContentError(const std::string& file, const std::string& jsonPath, const std::string& what)
        : std::runtime_error(file + (jsonPath.empty() ? "" : " at " + jsonPath) + ": " + what) {}
};

}  // namespace engine
