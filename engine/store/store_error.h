#pragma once
#include <stdexcept>

namespace engine {

// A save store or outbox failure that cannot be recovered from (folder not writable, disk full,
// database in use by another program). The program prints the message and exits with status 2.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a store or outbox does when a write cannot be made.
enum class OnWriteFailure {
    Throw,  // the write throws StoreError and nothing of it is kept (tools, tests)
    Hold,   // the value is kept in memory, reads see it, one warning is logged and later writes and
            // RetryUnsaved() try again until it lands (the game: a full disk must not stop play)
};

}  // namespace engine
