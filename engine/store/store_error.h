#pragma once
#include <stdexcept>

namespace engine {

// A save store or outbox failure that cannot be recovered from (folder not writable, disk full,
// database in use by another program). The program prints the message and exits with status 2.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
