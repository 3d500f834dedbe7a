/*
 * Puts a routine to sleep by writing the kind of wait and its starting time and frame into the
 * record that the coroutine's promise shares with its handles.
 */
#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // An exception leaving this function skips final_suspend, so the flag has to be set here.
    record->finished = true;
    throw;  // the engine logs it against the owner and ends this routine
}

bool RoutineHandle::running() const {
    // A record that is already freed counts as not running.
    auto rec = record_.lock();
    return rec && !rec->finished;
}

namespace {
void BeginWait(RoutineRecord& rec, RoutineRecord::Wait kind, double seconds) {
    const Engine& e = rec.owner->engine();
    rec.wait = kind;
    rec.waitStart = e.time().now;
    rec.waitSeconds = seconds;
    rec.waitFrame = e.time().frame;
}
}  // namespace

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    BeginWait(*h.promise().record, RoutineRecord::Wait::Seconds, seconds);
}

void WaitFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    BeginWait(*h.promise().record, RoutineRecord::Wait::Frame, 0.0);
}

}  // namespace engine
