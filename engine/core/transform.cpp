/*
 * Composes scene poses up the parent chain and converts world values back into the local ones that
 * are stored. Transform keeps just a local position, rotation and scale, so its world getters
 * recurse to the root and its world setters go through the parent's inverse. PoseCache does the
 * same arithmetic but holds up to 16 composed poses, filling in a missing parent before its child.
 * Its setters drop the entries they make stale, while changes made elsewhere need a Clear() before
 * the next query.
 */
#include "engine/core/transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"

namespace engine {
namespace {

// The object's own matrix: its parent's space from its local one.
glm::mat4 LocalMatrix(const Transform& t) {
    // Scale acts first, then rotation, then translation: with scale 2, no turn and position (10,
    // 0, 0), the local point (1, 0, 0) lands at (12, 0, 0).
    return glm::translate(glm::mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(glm::mat4(1.0f), t.localScale);
}

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself, so anything within 1e-4 of a full
    // turn snaps to 0 and the result stays below 360.
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}

}  // namespace

glm::quat QuatFromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 EulerFromQuat(const glm::quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m = Ry * Rx * Rz; m[col][row].
    const float sinX = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y;
    float z;
    // Near x = 90 or -90 degrees cos x approaches 0, and it scales all four atan2 arguments below,
    // so rounding noise would decide y and z.
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the Z turn into Y.
        y = std::atan2(-m[0][2], m[0][0]);
        // At x = 90 the matrix holds only the difference y - z, so (90, 30, 10) reads back as (90,
        // 20, 0), which is the same rotation.
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Transform* Transform::parent() const {
    Object* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::localToWorld() const {
    const glm::mat4 local = LocalMatrix(*this);
    const Transform* p = parent();
    return p ? p->localToWorld() * local : local;
}

glm::vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    const Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

glm::quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    const Transform* p = parent();
    // Solves parent * local = world for local. The inverse must stand on the left, since
    // quaternion products do not commute, and normalizing keeps rounding errors from building up
    // over repeated calls.
    localRotation = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
}

// Multiplies axis by axis and ignores rotation, so below an unevenly scaled parent a rotated child
// gets only an approximation of its real stretch.
glm::vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale : localScale;
}

glm::vec3 Transform::eulerAngles() const {
    return EulerFromQuat(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(QuatFromEuler(degrees));
}
glm::vec3 Transform::localEulerAngles() const {
    return EulerFromQuat(localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation = QuatFromEuler(degrees);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left alone.
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // An up vector parallel to the view direction cannot fix the roll. With the default up,
    // looking straight down uses +Z instead.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    SetRotation(glm::quatLookAtLH(dir, up));
}

void Transform::Rotate(const glm::vec3& degrees) {
    // The turn is multiplied on the right to act about the object's own axes; on the left it would
    // act about the parent's.
    localRotation = glm::normalize(localRotation * QuatFromEuler(degrees));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    owner_->SetParent(newParent ? &newParent->object() : nullptr, keepWorldPose);
}

void Transform::SetAsLastSibling() {
    owner_->SetAsLastSibling();
}
int Transform::siblingIndex() const {
    return owner_->siblingIndex();
}
int Transform::childCount() const {
    return static_cast<int>(owner_->children().size());
}
Transform* Transform::GetChild(int index) const {
    const auto& kids = owner_->children();
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return &kids[static_cast<size_t>(index)]->transform();
}

void PoseCache::Clear() {
    for (Entry& e : entries_) e.t = nullptr;
    last_ = next_ = 0;
}

// The same expressions, in the same order, as localToWorld(), rotation() and lossyScale() use, so
// the results are bit for bit theirs.
PoseCache::Entry& PoseCache::Of(const Transform& t) {
    if (entries_[last_].t == &t) return entries_[last_];
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].t == &t) return entries_[last_ = i];
    // Built in a local because the recursive call below can overwrite slots and moves last_ and
    // next_. The slot is therefore chosen only afterwards: from an empty cache, a root parent
    // takes slot 0 and its child slot 1.
    Entry made;
    made.t = &t;
    if (const Transform* p = t.parent()) {
        const Entry& up = Of(*p);
        made.toWorld = up.toWorld * LocalMatrix(t);
        made.rotation = up.rotation * t.localRotation;
        made.scale = up.scale * t.localScale;
    } else {
        made.toWorld = LocalMatrix(t);
        made.rotation = t.localRotation;
        made.scale = t.localScale;
    }
    last_ = next_;
    next_ = (next_ + 1) % entries_.size();
    entries_[last_] = made;
    return entries_[last_];
}

// Computes the inverses on first demand, so poses that are only read never pay for them. The
// reference holds only until a later miss reuses the slot.
PoseCache::Entry& PoseCache::Inverted(const Transform& t) {
    Entry& e = Of(t);
    if (!e.hasInverse) {
        e.toLocal = glm::inverse(e.toWorld);
        e.inverseRotation = glm::inverse(e.rotation);
        e.hasInverse = true;
    }
    return e;
}

// Walks up from each cached transform, so those must still be alive. A leaf has nothing below it,
// which lets the walk be skipped.
void PoseCache::Forget(const Transform& moved) {
    const bool leaf = moved.object().children().empty();
    for (Entry& e : entries_) {
        if (!e.t) continue;
        if (e.t == &moved) {
            e.t = nullptr;
        } else if (!leaf) {
            for (const Transform* up = e.t->parent(); up; up = up->parent())
                if (up == &moved) {
                    e.t = nullptr;
                    break;
                }
        }
    }
}

// Looks up only the parent, so t itself takes no slot and a long run of siblings shares one entry.
glm::vec3 PoseCache::Position(const Transform& t) {
    const Transform* p = t.parent();
    return p ? glm::vec3(Of(*p).toWorld * glm::vec4(t.localPosition, 1.0f)) : t.localPosition;
}

glm::quat PoseCache::Rotation(const Transform& t) {
    const Transform* p = t.parent();
    return p ? Of(*p).rotation * t.localRotation : t.localRotation;
}

glm::vec3 PoseCache::LossyScale(const Transform& t) {
    const Transform* p = t.parent();
    return p ? Of(*p).scale * t.localScale : t.localScale;
}

glm::vec3 PoseCache::TransformPoint(const Transform& t, const glm::vec3& local) {
    return glm::vec3(Of(t).toWorld * glm::vec4(local, 1.0f));
}

void PoseCache::SetPosition(Transform& t, const glm::vec3& world) {
    const Transform* p = t.parent();
    t.localPosition = p ? glm::vec3(Inverted(*p).toLocal * glm::vec4(world, 1.0f)) : world;
    // The parent's entry can stay, since moving a child does not change it; poses at and below t
    // are now stale.
    Forget(t);
}

void PoseCache::SetRotation(Transform& t, const glm::quat& world) {
    const Transform* p = t.parent();
    t.localRotation = glm::normalize(p ? Inverted(*p).inverseRotation * world : world);
    Forget(t);
}

Transform* Transform::Find(const std::string& path) const {
    Object* found = owner_->FindChild(path);
    return found ? &found->transform() : nullptr;
}

}  // namespace engine
