/*
 * Each helper creates an object in the engine, adds its components and returns a reference, so
 * calls can be nested: a canvas goes in as the parent of a rect. Buttons are built on top of the
 * rect helper. The builder keeps only a reference to the engine, which must outlive it.
 */
#pragma once
// Builds small interfaces in a live engine: a canvas and rect elements under it.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace testing_support {

// Tests fill this by position, so the field order must not change. Left alone, it describes a 100
// x 100 element centred on its parent's middle.
struct RectSpec {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
    glm::vec2 pivot{0.5f};
};

inline constexpr glm::vec2 kScreen{1280.0f, 720.0f};

class UiBuilder {
  public:
    explicit UiBuilder(engine::Engine& e) : engine_(e) {}

    engine::Object& AddCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        engine::Object& o = engine_.CreateObject(name);
        o.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
        return o;
    }
    engine::Object& AddRect(engine::Object& parent, const std::string& name, const RectSpec& spec) {
        engine::Object& o = parent.AddChild(name);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.anchorMin = spec.anchorMin;
        rt.anchorMax = spec.anchorMax;
        rt.sizeDelta = spec.size;
        rt.pivot = spec.pivot;
        // Called last, once the anchors, size and pivot have their final values.
        rt.SetAnchoredPosition(spec.position);
        return o;
    }
    // A rect with an image and a button targeting it.
    engine::Button& AddButton(engine::Object& parent, const std::string& name, const RectSpec& spec) {
        engine::Object& o = AddRect(parent, name, spec);
        auto& image = o.AddComponent<engine::Image>();
        auto& button = o.AddComponent<engine::Button>();
        // The button stores the image's address, so the image has to be added first and stay on
        // the object.
        button.targetGraphic = &image;
        return button;
    }

  private:
    engine::Engine& engine_;
};

}  // namespace testing_support
