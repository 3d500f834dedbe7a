#pragma once
// Live components by type, so a look-up by type reads one list instead of testing every component.
//
// A list is kept for each type something has looked up: registered component types, their bases,
// and equally types that are not registered (an interface a component implements, a test's own
// class). A component goes into every list whose type it is, when it goes live (added to a live
// object, or its copy or scene made live), and leaves them at the end of the frame of its
// destruction. Lists keep creation order. The first look-up of a type walks the live components
// once to fill its list; from then on the list is kept as components come and go. Whether a type
// is one a list holds is worked out once per concrete component type, not per component.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class ComponentIndex {
  public:
    struct Entry {
        Component* component;
        void* as;  // the same component as the list's type
    };
    using Cast = void* (*)(Component*);

    // The list of components of `type` (`cast` turns a component into it, or nullptr when it is
    // not one), made from `live` on the first request.
    const std::vector<Entry>& List(std::type_index type, Cast cast, const std::vector<Component*>& live);
    // The component went live / was destroyed (it stays listed, read as gone, until Compact).
    void Add(Component& c);
    void Removed(const Component& c);
    // Drops the destroyed components from the lists they were in.
    void Compact();
    void Clear();

  private:
    struct TypeList {
        Cast cast;
        std::vector<Entry> entries;
        bool holes = false;
    };
    // Which lists a concrete component type belongs to, and where the list's type sits in it.
    struct Membership {
        struct In {
            size_t list;
            std::ptrdiff_t offset;
        };
        std::vector<In> lists;
        size_t checked = 0;  // lists tested so far; lists made later are tested on next use
    };
    Membership& MembershipOf(Component& c);

    std::vector<std::unique_ptr<TypeList>> lists_;  // stable, so a walk survives a new list
    std::unordered_map<std::type_index, size_t> byType_;
    std::unordered_map<std::type_index, Membership> byConcreteType_;
};

// Components of T from an index list, skipping destroyed ones; what Engine::Each returns. It walks
// by position, so components going live meanwhile neither break the walk nor join it.
template <class T>
class ComponentsOf {
  public:
    using List = std::vector<ComponentIndex::Entry>;
    class iterator {
      public:
        iterator(const List* list, size_t at, size_t end) : list_(list), at_(at), end_(end) { Skip(); }
        T* operator*() const { return static_cast<T*>((*list_)[at_].as); }
        iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

      private:
        void Skip() {
            if (end_ > list_->size()) end_ = list_->size();
            while (at_ < end_ && !(*list_)[at_].component->alive()) ++at_;
            if (at_ > end_) at_ = end_;
        }
        const List* list_;
        size_t at_;
        size_t end_;
    };
    explicit ComponentsOf(const List& list) : list_(&list), size_(list.size()) {}
    iterator begin() const { return iterator(list_, 0, size_); }
    iterator end() const { return iterator(list_, size_, size_); }
    bool empty() const { return begin() == end(); }

  private:
    const List* list_;
    size_t size_;
};

}  // namespace engine
