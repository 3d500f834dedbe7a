#pragma once
// The guard for blocks whose failures must not stop their caller: a failure inside is caught,
// written to the error log and reported to the publisher SDK as an error event of type error.
#include <functional>
#include <string_view>

namespace engine {

class PublisherSdk;

// Runs block. A failure thrown inside is caught: "<where>: <text>" goes to the error log and the
// text to publisher->ErrorEvent(ErrorEventType::Error, text) (log only when publisher is null).
// Answers whether the block ran to its end. Never throws (a failing report is logged too).
bool GuardedBlock(PublisherSdk* publisher, std::string_view where, const std::function<void()>& block);

}  // namespace engine
