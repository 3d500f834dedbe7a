#pragma once
// A move-only callable held in place: what tweens keep for callbacks, getters and setters. Game
// code makes a tween every few frames with a lambda that holds a handle or two; a std::function
// keeps such a capture (not trivially copyable) on the heap. One that does not fit kRoom is kept
// on the heap instead. A callable held in place is moved with it: its move must not throw (the
// handles that game code captures only copy a few words).
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
  public:
    static constexpr size_t kRoom = 48;

    Callback() = default;
    Callback(std::nullptr_t) {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<R, D&, Args...>>>
    Callback(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> ||
                      std::is_same_v<D, std::function<R(Args...)>>) {
            if (!f) return;  // an empty function or null pointer stays empty
        }
        if constexpr (kInPlace<D>) {
            ::new (static_cast<void*>(room_)) D(std::forward<F>(f));
            ops_ = &kPlacedOps<D>;
        } else {
            *reinterpret_cast<D**>(room_) = new D(std::forward<F>(f));
            ops_ = &kHeldOps<D>;
        }
    }
    Callback(Callback&& other) noexcept { TakeFrom(other); }
    Callback& operator=(Callback&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // Throws std::bad_function_call when empty, like std::function.
    R operator()(Args... args) const {
        if (!ops_) throw std::bad_function_call();
        return ops_->call(const_cast<unsigned char*>(room_), std::forward<Args>(args)...);
    }

  private:
    struct Ops {
        R (*call)(void* room, Args&&... args);
        void (*move)(void* from, void* to);  // moves into `to` and ends the one in `from`
        void (*destroy)(void* room);
    };
    template <class D>
    static constexpr bool kInPlace = sizeof(D) <= kRoom && alignof(D) <= alignof(std::max_align_t);

    template <class D>
    static constexpr Ops kPlacedOps{[](void* room, Args&&... args) -> R {
                                        return std::invoke(*static_cast<D*>(room),
                                                           std::forward<Args>(args)...);
                                    },
                                    [](void* from, void* to) {
                                        D* f = static_cast<D*>(from);
                                        ::new (to) D(std::move(*f));
                                        f->~D();
                                    },
                                    [](void* room) { static_cast<D*>(room)->~D(); }};
    template <class D>
    static constexpr Ops kHeldOps{
        [](void* room, Args&&... args) -> R {
            return std::invoke(**static_cast<D**>(room), std::forward<Args>(args)...);
        },
        [](void* from, void* to) { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* room) { delete *static_cast<D**>(room); }};

    void TakeFrom(Callback& other) noexcept {
        if (!other.ops_) return;
        other.ops_->move(other.room_, room_);
        ops_ = other.ops_;
        other.ops_ = nullptr;
    }
    void Reset() {
        if (!ops_) return;
        const Ops* ops = ops_;
        ops_ = nullptr;
        ops->destroy(room_);
    }

    alignas(std::max_align_t) unsigned char room_[kRoom];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
