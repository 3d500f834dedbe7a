#pragma once
// A breakable object. Demolish() replaces it by fragments: Voronoi cells around seeded points,
// clipped to the object's shape (its mesh, each connected piece as a convex hull, or else its
// box collider), cut in the object's scaled local frame.
//
// What a demolition does: the object is deactivated (it stays in the scene, out of physics and
// drawing, so references to it and its children stay valid), and each cell becomes a new scene
// object beside it (same parent, same world pose and rotation, world scale 1) with
//   - a MeshFilter and MeshRenderer of the faces on the object's surface, in its material;
//   - a child "Inside" with the cut faces in `innerMaterial`, when one is set and the cell has any;
//   - a dynamic RigidBody whose mass is the cell's volume times the density, moving with the
//     velocity of the object's body at that point, and quick to fall asleep once at rest;
//   - a convex-hull MeshCollider of the cell's corners, moved in a little (kColliderInset);
//   - a Fracture of its own (HitCount 0, `refragmentCount` fragments), so it can break again;
// and then the engine's fragment set-up hook runs on it (fracture_setup.h). A fragment whose
// world scale has shrunk below kShrunkAway (tweened away, say) deactivates itself, leaving
// physics and drawing; while its collider is disabled its body is too, so a fragment with no
// shape does not fall on through the world.
//
// A fragment that shrank away is kept (inactive, as it is) and handed out again, set up afresh in
// its place, by a later demolition under the same parent, instead of a new object: one whose
// components or children were added to or taken away meanwhile is not reused. When a cut is
// prepared ahead, inactive fragments for its pieces are made ahead the same way (kept under an
// inactive object of the scene's own, up to kFragmentsAhead in an engine), so that a demolition
// makes no new objects at all.
//
// A fracture object that wakes with no collider of its own gets a convex-hull MeshCollider per
// piece of its shape, and the set-up hook runs on it as well.
//
// The cut is the costly step. With `prepareAhead`, the component cuts itself in an idle moment of
// a frame after it wakes (sharing a small per-frame budget), so the demolition only builds
// objects; otherwise, or when the object's scale or settings changed since, Demolish cuts first.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/fracture/fracture_cut.h"
#include "engine/media/material.h"

namespace engine {

class Engine;
class MeshCollider;
class RigidBody;

class Fracture : public Component {
  public:
    static constexpr int kMaxFragments = 500;
    static constexpr float kShrunkAway = 1e-3f;
    static constexpr size_t kFragmentsAhead = 256;

    Fracture() = default;
    // A copy keeps the settings and a finished cut; it has not been demolished.
    Fracture(const Fracture& other);

    // Outside 1 to kMaxFragments it is clamped, with an error in the log.
    int fragmentCount = 10;
    // 0: drawn from the engine's random source when the component wakes.
    int seed = 0;
    // The cut faces; none draws them in the object's own material.
    std::shared_ptr<Material> innerMaterial;
    // Mass per cubic unit of the fragments; 0 or less: the object's own body's mass over its
    // volume, or 1 without a body.
    float density = 0.0f;
    // How many pieces a fragment breaks into; 0: a quarter of fragmentCount, at least 2.
    int refragmentCount = 0;
    bool prepareAhead = true;
    // Left to the set-up hook to count; a fragment's starts at 0 whatever the object had.
    int32_t HitCount = 0;

    // Replaces the object by its fragments and returns them (empty when already demolished or
    // when the shape cannot be cut, which is logged and leaves the object as it was).
    std::vector<Object*> Demolish();
    // The same into `out` (cleared first), for a caller that keeps a list; returns how many.
    size_t Demolish(std::vector<Object*>& out);
    bool demolished() const { return demolished_; }
    // Makes the cut now unless one for the current shape, scale and settings is ready; false
    // (logged once) when there is nothing to cut.
    bool Prepare();
    // The cut a demolition would use now, or nullptr.
    const FractureCut* preparedCut() const;
    // Made by a demolition.
    bool isFragment() const { return sourceCut_ != nullptr; }
    // What fragmentCount and refragmentCount come to after clamping.
    int FragmentsToMake() const;
    int FragmentsOfFragments() const;

    void Wake() override;
    void Frame() override;

  private:
    // What a cut was made from; a cut is reused while this stays the same.
    struct CutKey {
        uint64_t seed = 0;
        int fragments = 0;
        bool separateInside = false;
        glm::vec3 scale{0.0f};
        uint64_t source = 0;  // the mesh's version, a digest of the box, or 1 for a fragment
        bool Matches(const CutKey& other) const;
    };
    uint64_t SeedInUse() const;
    bool CurrentKey(CutKey& key) const;
    std::shared_ptr<const FractureShape> CurrentShape(uint64_t source);
    void ReportOnce(int what, const std::string& message);
    void GiveOwnColliders();
    void SpawnFragments(std::vector<Object*>& out);
    // A retired fragment that can be handed out under `parent`, or nullptr.
    static Fracture* TakeRetired(Engine& engine, Object* parent, bool survivor, bool inside);
    bool ReusableUnder(Object* parent, bool survivor, bool inside) const;
    // Sets the fields a demolition gives a new fragment, from a fresh component's defaults.
    void ResetAsFragment();
    // Makes fragments ahead for the prepared cut, up to the engine's cap.
    void MakeFragmentsAhead();
    void TendFragment();

    uint64_t drawnSeed_ = 0;
    bool demolished_ = false;
    unsigned reported_ = 0;  // bits of the problems already logged
    // The authored shape, built from the source named in shapeSource_.
    std::shared_ptr<const FractureShape> shape_;
    uint64_t shapeSource_ = 0;
    std::shared_ptr<const FractureCut> cut_;
    CutKey cutKey_;
    // A fragment's shape: piece pieceIndex_ of the cut it came from.
    std::shared_ptr<const FractureCut> sourceCut_;
    size_t pieceIndex_ = 0;
    // A fragment's own collider and body (found when it wakes), and whether the body was turned
    // off here because the collider was.
    Ref<MeshCollider> collider_;
    Ref<RigidBody> body_;
    bool bodyParked_ = false;
    // What the fragment had once set up (components, then children), so a reused one is known
    // to be as it was made; and whether it is in the engine's list of retired fragments.
    size_t shellComponents_ = 0;
    size_t shellChildren_ = 0;
    bool retired_ = false;
    // Made ahead for a piece under this parent (whose list of children has room for it).
    const Object* aheadFor_ = nullptr;
};

}  // namespace engine
