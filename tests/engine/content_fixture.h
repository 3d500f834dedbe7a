/*
 * Gives content tests a folder on disk that they may change freely. One class makes a uniquely
 * named temporary folder with a minimal project file, and removes it when destroyed; the other
 * holds such a folder, fills it with the authored content and writes its edits through it, so the
 * authored files stay untouched.
 */
#pragma once
// Writes a throw-away content folder for a test.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

class TempContent {
  public:
    TempContent() {
        // Two random numbers in the name keep tests running at the same time out of each other's
        // folders.
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("barrage-content-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "templates");
        Write("project.json", R"({"firstScene": "Main", "tags": ["Enemy"], "layers": {"8": "Ground"}})");
    }
    ~TempContent() { std::filesystem::remove_all(dir_); }
    void Write(const std::string& relative, const std::string& text) {
        // An output stream doesn't create missing folders, so a file in a new subfolder needs this
        // first.
        std::filesystem::create_directories((dir_ / relative).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Write returns.
        std::ofstream(dir_ / relative) << text;
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// A throw-away copy of the authored content folder, to change one file of it.
class ContentCopy {
  public:
    ContentCopy() {
        // The folder already holds the minimal project.json, so without overwrite_existing an
        // authored file of that name would make the copy throw.
        std::filesystem::copy(
            BARRAGE_CONTENT_DIR, files_.dir(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path& dir() const { return files_.dir(); }
    std::string File(const std::string& relative) const { return (dir() / relative).string(); }
    nlohmann::json Read(const std::string& relative) const {
        return nlohmann::json::parse(std::ifstream(dir() / relative));
    }
    void Write(const std::string& relative, const nlohmann::json& j) { files_.Write(relative, j.dump(1)); }
    void WriteText(const std::string& relative, const std::string& text) { files_.Write(relative, text); }

  private:
    // Constructed before the copy is made into it, and removes the copied files with its own
    // folder.
    TempContent files_;
};

}  // namespace testing_support
