#pragma once
// The launch point on the turning rig: predicts every frame the path an arrow launched from it
// would follow, keeps that path as a hidden polyline the weapons read, and places the crosshair
// where the path ends. One second after waking it opens the start input.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/identity.h"
#include "engine/core/routine.h"
#include "engine/core/tags_layers.h"

namespace engine {
class LineRenderer;
class Material;
class TrajectoryPredictor;
}  // namespace engine

namespace game {

class LauchPoint : public engine::Component {
  public:
    static constexpr float kAccuracy = 0.99f;
    static constexpr float kLineWidth = 1.0f;
    static constexpr int kIterationLimit = 600;
    static constexpr float kFindLineDelay = 1.0f;

    // The predicted path's polyline, found one second after waking; hidden, read for its points.
    engine::Ref<engine::LineRenderer> LR;
    // Entry 0 is the origin and direction of the prediction and of every weapon launch.
    std::vector<engine::Ref<engine::Object>> launchPoints;
    // Layers that end the predicted path.
    uint32_t LayerMask_ = engine::kAllLayers;
    std::shared_ptr<engine::Material> TrajectoryMaterial;
    engine::Ref<engine::Object> CrossHairPrefab;

    // Adds the predictor, schedules GetLineRenderer and creates the crosshair.
    void Wake() override;
    // Predicts the path and moves the crosshair (menu and play only).
    void LateFrame() override;
    // Takes the predictor's polyline as LR, hides it, and lets the start key begin play.
    void GetLineRenderer();

    engine::TrajectoryPredictor* predictor() const { return tp.Get(); }
    engine::Object* crossHair() const { return CrossHair.Get(); }

  private:
    engine::Routine DelayGetLineRenderer();

    engine::Ref<engine::TrajectoryPredictor> tp;
    engine::Ref<engine::Object> CrossHair;
    engine::RoutineHandle GetLineRendererCor;
};

}  // namespace game
