#pragma once
// Local and world pose of a scene object. Convention: +X right, +Y up, +Z forward.
#include <array>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Object;

class Transform {
  public:
    explicit Transform(Object& owner) : owner_(&owner) {}

    Object& object() const { return *owner_; }
    Transform* parent() const;

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    // World pose, composed through the parents.
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 lossyScale() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    // Euler angles in degrees, applied Z, then X, then Y; read back in [0, 360).
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Turns the object so that forward points at the target, with the given up.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
    // Rotates by Euler degrees about the local axes.
    void Rotate(const glm::vec3& degrees);

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
        return glm::inverse(rotation()) * world;
    }

    // Re-parents the object (nullptr: to the scene root), keeping its world pose or its local one.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    // Moves the object to the end of its parent's children (drawn last, on top).
    void SetAsLastSibling();
    int siblingIndex() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Descendant by name path ("a/b"), or nullptr.
    Transform* Find(const std::string& path) const;

  private:
    Object* owner_;
};

// World poses of the transforms met in one pass over many objects (the physics world's sync
// and write-back), so that siblings share their parent's matrix, its inverse and its rotation.
// Each call gives exactly what the Transform call it stands for gives. It holds only while
// transforms change through it alone: Clear() it whenever other code may have moved, renamed
// or re-parented anything.
class PoseCache {
  public:
    void Clear();
    glm::vec3 Position(const Transform& t);                                // t.position()
    glm::quat Rotation(const Transform& t);                                // t.rotation()
    glm::vec3 LossyScale(const Transform& t);                              // t.lossyScale()
    glm::vec3 TransformPoint(const Transform& t, const glm::vec3& local);  // t.TransformPoint(local)
    void SetPosition(Transform& t, const glm::vec3& world);                // t.SetPosition(world)
    void SetRotation(Transform& t, const glm::quat& world);                // t.SetRotation(world)

  private:
    struct Entry {
        const Transform* t = nullptr;
        glm::mat4 toWorld{1.0f};
        glm::mat4 toLocal{1.0f};  // inverse of toWorld, when hasInverse
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};  // when hasInverse
        glm::vec3 scale{1.0f};
        bool hasInverse = false;
    };
    // The entry of t, made from its parent's when missing.
    Entry& Of(const Transform& t);
    Entry& Inverted(const Transform& t);
    // Drops the entries of moved and of everything below it.
    void Forget(const Transform& moved);

    std::array<Entry, 16> entries_{};
    size_t last_ = 0;  // most recently found
    size_t next_ = 0;  // the one replaced next
};

// Quaternion from Euler degrees in the Z, X, Y order, and back in [0, 360).
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

}  // namespace engine
