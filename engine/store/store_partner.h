#pragma once
// A second durable file whose records can land together with the store's writes: the analytics
// outbox beside the save store. SQLite gives no atomic commit across two WAL files, so a batch that
// holds both lands in a fixed order, with a marker in each file:
//   1. the partner's transaction: its records, plus an intent that names a token and the store
//      writes of the batch (the commit point: from here the pair counts as done);
//   2. the store's transaction: the writes, plus a marker saying the token landed;
//   3. the partner forgets the intent (failure here is harmless).
// At the next start, an intent whose token the store does not hold has its writes put into the
// store (a kill between 1 and 2), and every intent is then forgotten. Nothing can leave the store's
// part without the partner's, and a half-written pair is finished, never rewound.
#include <cstdint>
#include <vector>

#include "engine/store/key_value_store.h"

namespace engine {

class StorePartner {
  public:
    // One pair whose store part may not have landed: its token and the store's writes.
    struct Intent {
        uint64_t token = 0;
        std::vector<StoreEntry> writes;
        bool operator==(const Intent&) const = default;
    };

    virtual ~StorePartner() = default;

    // From Begin to End of the store's batch the partner keeps its new records in memory, paired.
    virtual void BeginTogether() = 0;
    virtual void EndTogether() = 0;
    // Whether paired records wait for the store.
    virtual bool HoldsPairedRecords() const = 0;
    // Step 1: every held record (in order) and the intent, in one transaction; the records are
    // then no longer held. Throws StoreError, keeping them held.
    virtual void LandPaired(uint64_t token, const std::vector<StoreEntry>& writes) = 0;
    // The paired records go out on their own (the batch wrote nothing to the store).
    virtual void ReleasePaired() = 0;
    // The paired records are dropped (the store throws its failed writes away too).
    virtual void DropPaired() = 0;
    // Step 3: forgets the intents of these tokens. Throws StoreError.
    virtual void Settle(const std::vector<uint64_t>& tokens) = 0;
    // The intents not yet forgotten, in the order they were made.
    virtual std::vector<Intent> OpenIntents() const = 0;
    // Records not yet in the file; retrying lands those not waiting for the store (true: none left).
    virtual bool HasUnsaved() const = 0;
    virtual bool RetryUnsaved() = 0;
};

}  // namespace engine
