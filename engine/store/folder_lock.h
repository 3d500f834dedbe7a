#pragma once
// One copy of the program per data folder: an exclusive lock on <folder>/barrage.lock, held for
// as long as the object lives. The system releases it when the process ends, however it ends, so a
// killed copy never leaves the folder locked.
#include <filesystem>
#include <memory>

#include "engine/store/store_error.h"

namespace engine {

class FolderLock {
  public:
    static constexpr const char* kFileName = "barrage.lock";

    // Takes the folder, creating it and the lock file when missing. Throws StoreError naming the
    // folder when another copy holds it, or when the lock cannot be taken at all.
    static std::unique_ptr<FolderLock> Take(const std::filesystem::path& folder);
    FolderLock(const FolderLock&) = delete;
    ~FolderLock();

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace engine
