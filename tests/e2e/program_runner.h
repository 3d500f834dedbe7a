#pragma once
// Runs the barrage program as a child process and captures its exit status and output.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

struct ProgramResult {
    int status = -1;
    std::string out;  // standard output and error together
};

// Runs a shell command line, its standard error folded into its output.
inline ProgramResult RunCommand(const std::string& line) {
    const std::string command = line + " 2>&1";
    ProgramResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Runs the program with the arguments; `prefix` goes before it on the shell line (variables, a
// command that runs it as another user).
inline ProgramResult RunProgram(const std::string& args, const std::string& prefix = "") {
    return RunCommand(prefix + std::string(BARRAGE_BINARY) + " " + args);
}

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("barrage-e2e-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support
