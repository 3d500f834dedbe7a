/*
 * Keeps a trajectory prediction running from launch point 0 and moves a crosshair to its far end.
 * Wake sets up the predictor and a delayed GetLineRenderer, which takes over the line the
 * predictor has made by then. Until that happens LateFrame still predicts but leaves the crosshair
 * alone, because it reads the end point from LR.
 */
#include "game/player/lauch_point.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/line_renderer.h"
#include "engine/media/material.h"
#include "engine/media/trajectory_predictor.h"
#include "engine/physics/physics_world.h"
#include "game/flow/game_manager.h"
#include "game/flow/require.h"
#include "game/weapons/arrows_manager.h"

namespace game {
namespace {
const engine::Registration<LauchPoint> kRegistration("LauchPoint", [](auto& t) {
    t.Field("LR", &LauchPoint::LR);
    t.Field("launchPoints", &LauchPoint::launchPoints);
    t.Field("LayerMask_", &LauchPoint::LayerMask_);
    t.Field("TrajectoryMaterial", &LauchPoint::TrajectoryMaterial);
    t.Field("CrossHairPrefab", &LauchPoint::CrossHairPrefab);
    t.Operation("GetLineRenderer", &LauchPoint::GetLineRenderer);
});
}  // namespace

void LauchPoint::Wake() {
    engine::TrajectoryPredictor& predictor = object().AddComponent<engine::TrajectoryPredictor>();
    predictor.drawAfterPrediction = true;
    predictor.reuseLine = true;
    predictor.accuracy = kAccuracy;
    predictor.lineWidth = kLineWidth;
    predictor.iterationLimit = kIterationLimit;
    predictor.layerMask = LayerMask_;
    tp.Reset(&predictor);

    // Stopping the earlier handle leaves at most one pending call. It is scheduled ahead of the
    // crosshair check so that the exception there can't hold back the start input.
    StopRoutine(GetLineRendererCor);
    GetLineRendererCor = StartRoutine(DelayGetLineRenderer());

    // A missing crosshair costs only the marker: the path and the start input still work.
    if (!CrossHairPrefab)
        throw std::runtime_error("LauchPoint has no CrossHairPrefab; the crosshair is not shown");
    engine::Object& cross = engine().Instantiate(*CrossHairPrefab, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    // Kept out of the turning rig, so that LateFrame alone decides where the crosshair is.
    cross.SetParent(nullptr, true);
    cross.transform().localScale = glm::vec3(2.0f);
    cross.transform().SetEulerAngles(glm::vec3(0.0f, -45.0f, 0.0f));
    CrossHair.Reset(&cross);
}

engine::Routine LauchPoint::DelayGetLineRenderer() {
    // The wait leaves frames in which LateFrame can make the line that GetLineRenderer then looks
    // for.
    co_await engine::WaitSeconds{kFindLineDelay};
    GetLineRenderer();
}

void LauchPoint::GetLineRenderer() {
    LR.Reset(object().GetComponentInChildren<engine::LineRenderer>());
    if (engine::LineRenderer* line = LR.Get()) {
        line->material = TrajectoryMaterial;
        // The path is never drawn; its points stay for the sword and the nuke.
        line->SetEnabled(false);
    }
    // Reached even when no line was found, so the start input doesn't depend on the path.
    Require(GameManager::instance, "GameManager").SetPreGameStart(true);
}

void LauchPoint::LateFrame() {
    GameManager* gm = GameManager::instance;
    if (!gm || (!gm->IsMainMenuState() && !gm->IsGamePlayState())) return;
    engine::TrajectoryPredictor* predictor = tp.Get();
    if (!predictor) return;
    // Follows real frame time, so a slowed game clock doesn't shorten the line's life.
    predictor->lineLifetime = engine().time().unscaledDelta;

    engine::Object* origin = launchPoints.empty() ? nullptr : launchPoints[0].Get();
    if (!origin) throw std::runtime_error("LauchPoint has no launch point 0 to predict from");
    // Read again on each prediction, so a changed ArrowRange shows at once. A forward of (0, 0, 1)
    // and a range of 40 give a launch velocity of (0, 0, 40).
    const float launchSpeed = Require(ArrowsManager::instance, "ArrowsManager").ArrowRange;
    const engine::Transform& from = origin->transform();
    predictor->Predict(from.position(), from.forward() * launchSpeed, engine().physics().gravity(), 0.0f);
    // The path is never shown: the line the predictor makes stays hidden until it is taken over.
    if (!LR)
        if (engine::LineRenderer* made = predictor->line()) made->SetEnabled(false);

    engine::LineRenderer* line = LR.Get();
    engine::Object* cross = CrossHair.Get();
    // Fewer than two points (a bad prediction) leaves the crosshair where it was.
    if (!line || !cross || line->positionCount() < 2) return;
    // Uses the point before the last: index 48 of 50, or index 0 when there are just two. Points
    // held in the line's own frame are converted to world space before use.
    glm::vec3 end = line->GetPosition(line->positionCount() - 2);
    if (!line->useWorldSpace) end = line->transform().TransformPoint(end);
    cross->transform().SetPosition(end);
}

}  // namespace game
