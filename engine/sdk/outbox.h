#pragma once
// The durable analytics outbox: every SDK call appended to a SQLite file (outbox.db beside the
// save store), each append its own durable transaction, ready for a transport to send later.
//
// The outbox is also the save store's partner (engine/store/store_partner.h): the calls made inside
// a store batch (the level-complete report of an award) land in one transaction together with an
// intent naming the batch's store writes, so a report is never lost while its award is kept.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "engine/sdk/call_sink.h"
#include "engine/store/store_error.h"
#include "engine/store/store_partner.h"

namespace engine {

class Outbox final : public CallSink, public StorePartner {
  public:
    // Opens or creates the outbox, creating parent folders, and checks that it can be written;
    // clock gives the game time stamped on each record (none stamps 0). An unusable file is moved
    // aside to <file>.corrupt-<UTC timestamp> with one warning and a fresh outbox is started.
    // Throws StoreError when it cannot be opened or written.
    static std::shared_ptr<Outbox> Open(const std::filesystem::path& file,
                                        std::function<double()> clock = {});
    // Opens an existing outbox for reading only: nothing is created, moved or written, so an
    // outbox in a read-only folder can be read. nullptr when there is none yet (no file, or an
    // empty one); StoreError when the file is no usable outbox. Record throws StoreError.
    static std::shared_ptr<Outbox> OpenReadOnly(const std::filesystem::path& file);
    ~Outbox() override;

    // Appends the call; durable when it returns. When the write fails it throws StoreError, or,
    // with OnWriteFailure::Hold, keeps the call in memory (in order) and lands it with a later one.
    void Record(std::string_view sdk, std::string_view call, nlohmann::ordered_json args) override;
    void SetOnWriteFailure(OnWriteFailure policy) { onFailure_ = policy; }
    // Every record in the file, in the order recorded.
    std::vector<OutboxRecord> Read() const;
    // Writes every record as one JSON line (see ToLine), in order; nothing for an empty outbox.
    void DumpLines(std::ostream& out) const;
    const std::filesystem::path& file() const { return file_; }

    // The save store's partner.
    void BeginTogether() override { together_ = true; }
    void EndTogether() override { together_ = false; }
    bool HoldsPairedRecords() const override;
    void LandPaired(uint64_t token, const std::vector<StoreEntry>& writes) override;
    void ReleasePaired() override;
    void DropPaired() override;
    void Settle(const std::vector<uint64_t>& tokens) override;
    std::vector<Intent> OpenIntents() const override;
    bool HasUnsaved() const override { return !queue_.empty(); }
    bool RetryUnsaved() override;

  private:
    // A call not yet in the file; paired calls wait for the store.
    struct Pending {
        std::string sdk, call, args;
        double at = 0.0;
        bool paired = false;
    };
    struct Impl;
    Outbox(std::filesystem::path file, std::function<double()> clock, std::unique_ptr<Impl> impl);
    // Lands the queue unless a paired call in it waits for the store; true when it is empty.
    bool FlushUnpaired();
    std::string Label() const;

    std::filesystem::path file_;
    std::function<double()> clock_;
    std::unique_ptr<Impl> impl_;
    std::vector<Pending> queue_;
    bool together_ = false;
    bool failing_ = false;
    OnWriteFailure onFailure_ = OnWriteFailure::Throw;
};

}  // namespace engine
