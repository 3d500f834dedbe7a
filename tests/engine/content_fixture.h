#pragma once
// Writes a throw-away content folder for a test.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testing_support {

class TempContent {
  public:
    TempContent() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("barrage-content-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "templates");
        Write("project.json", R"({"firstScene": "Main", "tags": ["Enemy"], "layers": {"8": "Ground"}})");
    }
    ~TempContent() { std::filesystem::remove_all(dir_); }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative) << text;
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

}  // namespace testing_support
