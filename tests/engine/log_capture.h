/*
 * Swaps spdlog's default logger for one that writes to a ring buffer of 64 messages, and puts the
 * earlier one back on destruction, so nested captures must end in reverse order.
 */
#pragma once
// Captures what is logged while it lives.
#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace testing_support {

class LogCapture {
  public:
    LogCapture()
        : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)),
          previous_(spdlog::default_logger()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    // Matches the level exactly, not that level and above. After more than 64 messages the oldest
    // are gone.
    std::vector<std::string> Lines(spdlog::level::level_enum level) const {
        std::vector<std::string> out;
        for (const auto& m : sink_->last_raw())
            if (m.level == level) out.emplace_back(m.payload.begin(), m.payload.end());
        return out;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace testing_support
