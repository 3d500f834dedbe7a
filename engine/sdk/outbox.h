#pragma once
// The durable analytics outbox: every SDK call appended to a SQLite file (outbox.db beside the
// save store), each append its own durable transaction, ready for a transport to send later.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "engine/sdk/call_sink.h"
#include "engine/store/store_error.h"

namespace engine {

class Outbox final : public CallSink {
  public:
    // Opens or creates the outbox, creating parent folders; clock gives the game time stamped on
    // each record (none stamps 0). An unusable file is moved aside to <file>.corrupt-<UTC timestamp>
    // with one warning and a fresh outbox is started. Throws StoreError when it cannot be opened.
    static std::shared_ptr<Outbox> Open(const std::filesystem::path& file,
                                        std::function<double()> clock = {});
    // Opens an existing outbox for reading only: nothing is created, moved or written, so an
    // outbox in a read-only folder can be read. nullptr when there is none yet (no file, or an
    // empty one); StoreError when the file is no usable outbox. Record throws StoreError.
    static std::shared_ptr<Outbox> OpenReadOnly(const std::filesystem::path& file);
    ~Outbox() override;

    // Appends the call; durable when it returns. Throws StoreError when the write fails.
    void Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) override;
    // Every record, in the order recorded.
    std::vector<OutboxRecord> Read() const;
    // Writes every record as one JSON line (see ToLine), in order; nothing for an empty outbox.
    void DumpLines(std::ostream& out) const;
    const std::filesystem::path& file() const { return file_; }

  private:
    struct Impl;
    Outbox(std::filesystem::path file, std::function<double()> clock, std::unique_ptr<Impl> impl);
    std::filesystem::path file_;
    std::function<double()> clock_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
