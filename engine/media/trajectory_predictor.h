#pragma once
// Predicts the ballistic path of a launched body (start, velocity, gravity, drag) as points,
// ending at the first collider on its layer mask, and draws them into a line renderer on a
// child object it creates.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/physics_types.h"

namespace engine {

class LineRenderer;
class Object;

class TrajectoryPredictor : public Component {
  public:
    // Closeness of the points: one point per (1 - accuracy) s of flight; clamped to [0, 0.999].
    float accuracy = 0.95f;
    // Most points of a path, the start included (at least 2).
    int iterationLimit = 150;
    // Cast rays between successive points; off: the path runs the full iteration limit.
    bool checkCollision = true;
    uint32_t layerMask = kAllLayers;
    // Draw the path into the line after every prediction.
    bool drawAfterPrediction = false;
    // One line, redrawn each time; off: a new line per prediction, removed after lineLifetime.
    bool reuseLine = false;
    float lineLifetime = 1.0f;  // seconds of game time
    float lineWidth = 0.1f;
    glm::vec4 lineStartColor{1.0f};
    glm::vec4 lineEndColor{1.0f};

    // Replaces the path; true when it ended on a collider. Bad numbers give an empty path.
    bool Predict(const glm::vec3& start, const glm::vec3& velocity, const glm::vec3& gravity, float drag);

    const std::vector<glm::vec3>& points() const { return points_; }
    bool hasHit() const { return hit_; }
    // Where and on what the last path ended; zero and nullptr when it met nothing.
    const glm::vec3& hitPoint() const { return hitPoint_; }
    const glm::vec3& hitNormal() const { return hitNormal_; }
    Collider* hitCollider() const { return hitCollider_.Get(); }
    // The reused line, or the newest one drawn; nullptr before the first drawing.
    LineRenderer* line() const { return state_.line.Get(); }
    // Seconds between two points of the path.
    float stepSeconds() const;

    // Removes lines whose lifetime has ended.
    void Frame() override;

  private:
    struct Expiring {
        Ref<Object> line;
        double until = 0.0;
    };
    // Lines belong to one predictor; a copy finds or makes its own.
    struct Lines {
        Lines() = default;
        Lines(const Lines&) {}
        Ref<LineRenderer> line;
        std::vector<Expiring> expiring;
    };

    void Draw();
    LineRenderer& ReusedLine();
    LineRenderer& NewLine();
    void RemoveExpired();

    std::vector<glm::vec3> points_;
    bool hit_ = false;
    glm::vec3 hitPoint_{0.0f};
    glm::vec3 hitNormal_{0.0f};
    Ref<Collider> hitCollider_;
    Lines state_;
};

}  // namespace engine
