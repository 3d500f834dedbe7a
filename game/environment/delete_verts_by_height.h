#pragma once
// Trims its object's mesh once, on the first frame: every triangle that reaches up to or above a
// cut height in world space is dropped. The vertices stay (unused ones too) and so does the order
// of the triangles kept; normals are not recalculated. Later moves change nothing.
#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace game {

class DeleteVertsByHeight : public engine::Component {
  public:
    // When set, its world height is the cut height.
    engine::Ref<engine::Object> heightReferenceObject;
    // The cut height without a reference object.
    float heightReferenceFloat = 0.0f;
    // Added to the cut height before comparing (a tolerance).
    float errorAdjustment = 0.0f;

    void FirstFrame() override;

    // The cut height used, once the trim has run.
    float cutHeight() const { return heightCutOff; }

  private:
    float heightCutOff = 0.0f;
};

}  // namespace game
