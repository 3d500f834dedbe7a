#pragma once
// Copies start clean. While the engine copies components for an instantiation (a template, a live
// object or a whole scene), every handle copied along with them is collected, so that once the
// whole tree exists each one can be pointed at the copy of its target (targets outside the tree are
// kept). Routine handles copied in that time start empty: a copy never shares, or stops, the
// original's routines. Game code needs to do nothing for either; handles copied at any other time
// (locals, arguments) keep referring to the same target or routine.
#include <vector>

namespace engine {

namespace detail {
class RefBase;
}  // namespace detail

class CopyScope {
  public:
    // Collects the handles copied until the scope ends into `copied`.
    explicit CopyScope(std::vector<detail::RefBase*>& copied) : copied_(copied), outer_(active_) {
        active_ = this;
    }
    ~CopyScope() { active_ = outer_; }
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

    static bool Active() { return active_ != nullptr; }
    // A handle was copied (or assigned) while a scope is open.
    static void Copied(detail::RefBase* ref) { active_->copied_.push_back(ref); }
    // A handle is going away while a scope is open (a temporary of a copy constructor).
    static void Gone(const detail::RefBase* ref);

  private:
    static inline thread_local CopyScope* active_ = nullptr;  // copies made on this thread
    std::vector<detail::RefBase*>& copied_;
    CopyScope* outer_;
};

}  // namespace engine
