#pragma once
// What loaded components must satisfy beyond the kinds of their fields: counts that match, names
// that resolve, lists that may not be empty. A check is registered per component type at static
// initialisation and runs, for every component of that type (or a subclass) that a content file
// reads or overrides, once the file's references are resolved. It fails through the reader
// (Push / Fail), so the message names the file and the JSON path.
//
//   const engine::ComponentCheck<Loading> kLoading([](const Loading& l, engine::FieldReader& r) {
//       if (!r.HasScene(l.SceneToLoad)) { r.Push("SceneToLoad"); r.Fail("names no scene"); }
//   });
#include <functional>

#include "engine/core/type_registry.h"

namespace engine {

struct RegisteredCheck {
    // Runs the check when the component is of its type; does nothing otherwise.
    std::function<void(const Component&, FieldReader&)> run;
};

void AddComponentCheck(RegisteredCheck check);
const std::vector<RegisteredCheck>& ComponentChecks();

template <class T>
struct ComponentCheck {
    explicit ComponentCheck(std::function<void(const T&, FieldReader&)> check) {
        AddComponentCheck({[check = std::move(check)](const Component& c, FieldReader& r) {
            if (const auto* t = dynamic_cast<const T*>(&c)) check(*t, r);
        }});
    }
};

}  // namespace engine
