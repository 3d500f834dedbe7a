#include "engine/media/trajectory_predictor.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/media/line_renderer.h"
#include "engine/media/trajectory_path.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {

const Registration<TrajectoryPredictor> kTrajectoryPredictor("TrajectoryPredictor", [](auto& t) {
    t.Field("accuracy", &TrajectoryPredictor::accuracy);
    t.Field("iterationLimit", &TrajectoryPredictor::iterationLimit);
    t.Field("checkCollision", &TrajectoryPredictor::checkCollision);
    t.Field("layerMask", &TrajectoryPredictor::layerMask);
    t.Field("drawAfterPrediction", &TrajectoryPredictor::drawAfterPrediction);
    t.Field("reuseLine", &TrajectoryPredictor::reuseLine);
    t.Field("lineLifetime", &TrajectoryPredictor::lineLifetime);
    t.Field("lineWidth", &TrajectoryPredictor::lineWidth);
    t.Field("lineStartColor", &TrajectoryPredictor::lineStartColor);
    t.Field("lineEndColor", &TrajectoryPredictor::lineEndColor);
});

constexpr const char* kLineName = "Trajectory Line";
// Bounds the work a bad iteration limit can ask of one prediction.
constexpr int kMostPoints = 20000;

// The most points a path of this limit can hold.
size_t PathRoom(int iterationLimit) {
    return static_cast<size_t>(std::max(std::min(iterationLimit, kMostPoints), 2));
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

float TrajectoryPredictor::stepSeconds() const {
    const float a = std::isfinite(accuracy) ? std::clamp(accuracy, 0.0f, 0.999f) : 0.95f;
    return 1.0f - a;
}

bool TrajectoryPredictor::Predict(const glm::vec3& start, const glm::vec3& velocity, const glm::vec3& gravity,
                                  float drag) {
    hit_ = false;
    hitPoint_ = hitNormal_ = glm::vec3(0.0f);
    hitCollider_.Reset();
    if (!Finite(start) || !Finite(velocity) || !Finite(gravity) || !std::isfinite(drag)) {
        points_.clear();
        spdlog::error("TrajectoryPredictor on '{}': start, velocity, gravity and drag must be finite numbers",
                      object().Path());
        if (drawAfterPrediction) Draw();
        return false;
    }
    // Negative drag would speed the body up without end: treat it as none.
    const BallisticStart from{start, velocity, gravity, std::max(drag, 0.0f)};
    const uint32_t mask = layerMask;
    PhysicsWorld* physics = checkCollision ? &engine().physics() : nullptr;
    const PathRayQuery query = [physics, mask](const glm::vec3& origin, const glm::vec3& direction,
                                               float length) {
        return physics->Raycast(origin, direction, length, mask, false);
    };
    // Room for the longest path taken once, so a path longer than the last one grows nothing.
    points_.reserve(PathRoom(iterationLimit));
    const auto hit = TraceBallisticPath(from, stepSeconds(), std::min(iterationLimit, kMostPoints),
                                        physics ? &query : nullptr, points_);
    if (hit) {
        hit_ = true;
        hitPoint_ = hit->point;
        hitNormal_ = hit->normal;
        hitCollider_.Reset(hit->collider);
    }
    if (drawAfterPrediction) Draw();
    return hit_;
}

void TrajectoryPredictor::Frame() {
    RemoveExpired();
}

void TrajectoryPredictor::Draw() {
    RemoveExpired();
    LineRenderer& line = reuseLine ? ReusedLine() : NewLine();
    line.useWorldSpace = true;
    line.width = lineWidth;
    line.startColor = lineStartColor;
    line.endColor = lineEndColor;
    // A reused line takes room for the longest path once too, as it is redrawn after every
    // prediction; a line of its own gets just its path.
    if (reuseLine) line.points.reserve(PathRoom(iterationLimit));
    line.points = points_;  // drawing on or off stays with whoever owns the line's look
}

// The line made earlier, or one found on a child of that name (a copy of this object has one).
LineRenderer& TrajectoryPredictor::ReusedLine() {
    if (LineRenderer* line = state_.line.Get()) return *line;
    for (const auto& child : object().children()) {
        if (child->name != kLineName || !child->alive()) continue;
        if (auto* found = child->GetComponent<LineRenderer>()) {
            state_.line.Reset(found);
            return *found;
        }
    }
    Object& holder = object().AddChild(kLineName);
    LineRenderer& line = holder.AddComponent<LineRenderer>();
    state_.line.Reset(&line);
    return line;
}

LineRenderer& TrajectoryPredictor::NewLine() {
    Object& holder = object().AddChild(kLineName);
    LineRenderer& line = holder.AddComponent<LineRenderer>();
    state_.line.Reset(&line);
    state_.expiring.push_back({Ref<Object>(&holder), engine().time().now + std::max(lineLifetime, 0.0f)});
    return line;
}

void TrajectoryPredictor::RemoveExpired() {
    if (state_.expiring.empty() || !live()) return;
    const double now = engine().time().now;
    auto& lines = state_.expiring;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const Expiring& e) {
                                   Object* o = e.line.Get();
                                   if (!o) return true;
                                   // A hair of slack so a lifetime of one frame ends at the next frame.
                                   if (e.until > now + 1e-6) return false;
                                   engine().Destroy(*o);
                                   return true;
                               }),
                lines.end());
}

}  // namespace engine
