#pragma once
// Generation-checked identities: every object and component owns a slot whose generation
// changes when it is destroyed, so weak handles can tell that their target is gone.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/core/copy_scope.h"

namespace engine {

class RemapTable;

// Thrown when an empty handle is dereferenced; the engine catches it per call.
class EmptyRefError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Identity {
  public:
    Identity();
    Identity(const Identity&);  // a copy is a new identity
    Identity& operator=(const Identity&) { return *this; }
    virtual ~Identity();

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // True until destruction is requested.
    bool alive() const { return alive_; }

    // Is the identity (slot, generation) still alive?
    static bool IsAlive(uint32_t slot, uint32_t generation);

  protected:
    // Marks the identity dead: every handle to it reads as empty from now on.
    void Kill();

  private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    bool alive_ = true;
};

namespace detail {

// What every handle holds, whatever its target type: the target and the identity it had.
class RefBase {
  public:
    // Points a handle copied along with a tree at the copy of its target; a target outside the
    // tree (or already gone) is kept.
    void Retarget(const RemapTable& table);

  protected:
    RefBase() = default;
    void* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace detail

// Weak handle to an object or component; reads as empty once its target is destroyed.
// Copied as part of a component copy (see copy_scope.h), it ends up pointing into the copy.
template <class T>
class Ref : public detail::RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {
        if (CopyScope::Active()) CopyScope::Copied(this);
    }
    Ref(const Ref& other) : RefBase(other) {
        if (CopyScope::Active()) CopyScope::Copied(this);
    }
    Ref& operator=(const Ref& other) {
        RefBase::operator=(other);
        if (CopyScope::Active()) CopyScope::Copied(this);
        return *this;
    }
    ~Ref() {
        if (CopyScope::Active()) CopyScope::Gone(this);
    }

    void Reset(T* target = nullptr) {
        ptr_ = target;
        if (target) {
            slot_ = target->slot();
            generation_ = target->generation();
        }
    }
    // The target, or nullptr when empty or destroyed.
    T* Get() const { return (ptr_ && Identity::IsAlive(slot_, generation_)) ? Raw() : nullptr; }
    // The target; throws EmptyRefError when empty.
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Raw pointer held, even if dead (for remapping only).
    T* Raw() const { return static_cast<T*>(ptr_); }

  private:
    T* Checked() const {
        T* p = Get();
        if (!p) throw EmptyRefError(ptr_ ? "handle to a destroyed target" : "empty handle");
        return p;
    }
};

}  // namespace engine
