#pragma once
// Delayed routines: C++20 coroutines started on a component that wait game time or frames.
//
//   engine::Routine Blink() { co_await engine::WaitSeconds(0.5f); ... co_await engine::WaitFrame(); }
//   handle_ = StartRoutine(Blink());
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/core/block_pool.h"
#include "engine/core/copy_scope.h"

namespace engine {

class Component;

// The state the engine keeps for one running routine.
struct RoutineRecord {
    std::coroutine_handle<> coroutine;
    Component* owner = nullptr;
    uint32_t ownerSlot = 0;
    uint32_t ownerGeneration = 0;
    enum class Wait { None, Seconds, Frame } wait = Wait::None;
    double waitStart = 0.0;
    double waitSeconds = 0.0;
    uint64_t waitFrame = 0;
    bool finished = false;
    bool running = false;
};

class Routine {
  public:
    struct promise_type {
        // Routines start every few frames (a delayed step per fragment, say): their frames and
        // records are reused blocks, not new heap memory each time.
        static void* operator new(size_t bytes) { return TakeBlock(bytes); }
        static void operator delete(void* frame, size_t bytes) noexcept { GiveBackBlock(frame, bytes); }

        std::shared_ptr<RoutineRecord> record = MakeSharedBlock<RoutineRecord>();
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            record->finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };

    Routine(Routine&& o) noexcept : coroutine_(o.coroutine_) { o.coroutine_ = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (coroutine_) coroutine_.destroy();
    }
    // Hands the coroutine over to the engine.
    std::coroutine_handle<promise_type> Release() {
        auto c = coroutine_;
        coroutine_ = nullptr;
        return c;
    }

  private:
    explicit Routine(std::coroutine_handle<promise_type> c) : coroutine_(c) {}
    std::coroutine_handle<promise_type> coroutine_;
};

// Handle to a started routine; empty when it never started. Copies refer to the same routine,
// except in a component copied for an instantiation, where they start empty (see copy_scope.h).
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineRecord> r) : record_(std::move(r)) {}
    RoutineHandle(const RoutineHandle& other)
        : record_(CopyScope::Active() ? std::weak_ptr<RoutineRecord>() : other.record_) {}
    RoutineHandle& operator=(const RoutineHandle& other) {
        if (CopyScope::Active())
            record_.reset();
        else
            record_ = other.record_;
        return *this;
    }
    RoutineHandle(RoutineHandle&&) = default;
    RoutineHandle& operator=(RoutineHandle&&) = default;
    // True while the routine has neither finished nor been stopped.
    bool running() const;
    explicit operator bool() const { return running(); }
    void Reset() { record_.reset(); }
    const std::weak_ptr<RoutineRecord>& record() const { return record_; }

  private:
    std::weak_ptr<RoutineRecord> record_;
};

// Waits this many seconds of game time; resumes on the first frame at which they have passed
// (0 s: the next frame).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// Waits until the next frame's routine phase.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
