// The cheap half of a demolition: scene objects for the pieces of a finished cut.
#include <climits>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/fracture/fracture.h"
#include "engine/fracture/fracture_setup.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// The local scale that gives world scale 1 under a parent of this scale.
glm::vec3 UnitWorldScale(const glm::vec3& parentScale) {
    glm::vec3 s(1.0f);
    for (int i = 0; i < 3; ++i)
        if (std::abs(parentScale[i]) > 1e-6f) s[i] = 1.0f / parentScale[i];
    return s;
}

// Debris in a pile jitters a little for long; it may sleep sooner than the engine's default.
constexpr float kFragmentSleepThreshold = 0.8f;

template <class T>
T& AttachReady(Object& o, std::unique_ptr<T> component) {
    return static_cast<T&>(o.Attach(std::move(component)));
}

}  // namespace

std::vector<Object*> Fracture::SpawnFragments() {
    const std::shared_ptr<const FractureCut> cut = cut_;
    Object& self = object();
    Engine& e = engine();

    // Everything the fragments inherit, read before the object goes away.
    const glm::vec3 origin = transform().position();
    const glm::quat rotation = transform().rotation();
    Object* parent = self.parent();
    const bool survivor = !parent && e.IsSurvivor(self);
    const glm::vec3 localScale = parent ? UnitWorldScale(parent->transform().lossyScale()) : glm::vec3(1.0f);
    const std::string name = self.name, tag = self.tag;
    const int layer = self.layer;
    glm::vec3 velocity(0.0f), spin(0.0f), pivot = origin;
    if (const RigidBody* mover = self.GetComponentInParent<RigidBody>();
        mover && mover->isActiveAndEnabled()) {
        velocity = mover->velocity();
        spin = mover->angularVelocity();
        pivot = mover->transform().position();
    }
    float fragmentDensity = density;
    if (!(fragmentDensity > 0.0f)) {
        const RigidBody* own = GetComponent<RigidBody>();
        const float volume = cut->volume();
        fragmentDensity = own && own->mass > 0.0f && volume > 0.0f ? own->mass / volume : 1.0f;
    }
    const MeshRenderer* look = GetComponent<MeshRenderer>();
    const std::shared_ptr<Material> outer = look ? look->material : nullptr;
    const bool castShadows = look ? look->castShadows : true;
    const bool receiveShadows = look ? look->receiveShadows : true;
    const int fragmentsOfFragments = FragmentsOfFragments();
    Random seeds(cutKey_.seed);

    self.SetActive(false);  // out of physics before the fragments arrive where it stood

    std::vector<Object*> out;
    out.reserve(cut->pieces.size());
    for (size_t i = 0; i < cut->pieces.size(); ++i) {
        const FragmentPiece& piece = cut->pieces[i];
        std::string fragmentName = name + " fragment " + std::to_string(i);
        Object& f =
            parent ? parent->AddChild(std::move(fragmentName)) : e.CreateObject(std::move(fragmentName));
        if (survivor) e.SurviveSceneLoads(f);
        f.tag = tag;
        f.layer = layer;
        const glm::vec3 centre = origin + rotation * piece.center;
        f.transform().SetPosition(centre);
        f.transform().SetRotation(rotation);
        f.transform().localScale = localScale;

        f.AddComponent<MeshFilter>().mesh = piece.surface;
        auto& renderer = f.AddComponent<MeshRenderer>();
        renderer.material = outer;
        renderer.castShadows = castShadows;
        renderer.receiveShadows = receiveShadows;

        auto newBody = std::make_unique<RigidBody>();
        newBody->mass = std::max(fragmentDensity * piece.volume, 1e-6f);
        newBody->sleepThreshold = kFragmentSleepThreshold;
        // Settled debris leaves the physics world; the set-up hook may keep it in.
        newBody->parkAtRest = true;
        RigidBody& body = AttachReady(f, std::move(newBody));
        body.SetVelocity(velocity + glm::cross(spin, centre - pivot));
        body.SetAngularVelocity(spin);

        auto newCollider = std::make_unique<MeshCollider>();
        newCollider->SetPoints(piece.collider);
        MeshCollider& collider = AttachReady(f, std::move(newCollider));

        auto newFracture = std::make_unique<Fracture>();
        newFracture->fragmentCount = fragmentsOfFragments;
        newFracture->refragmentCount = fragmentsOfFragments;
        newFracture->seed = seeds.Range(1, INT_MAX);
        newFracture->innerMaterial = innerMaterial;
        newFracture->density = fragmentDensity;
        newFracture->prepareAhead = false;  // most fragments shrink away unbroken
        newFracture->sourceCut_ = cut;
        newFracture->pieceIndex_ = i;
        Fracture& fracture = AttachReady(f, std::move(newFracture));

        FractureSetUp setUp{f, fracture, collider, &body, {&renderer}, true};
        if (piece.inside) {
            Object& inside = f.AddChild("Inside");
            inside.tag = tag;
            inside.layer = layer;
            inside.AddComponent<MeshFilter>().mesh = piece.inside;
            auto& cutFaces = inside.AddComponent<MeshRenderer>();
            cutFaces.material = innerMaterial;
            cutFaces.castShadows = castShadows;
            cutFaces.receiveShadows = receiveShadows;
            setUp.renderers.push_back(&cutFaces);
        }
        RunFragmentSetUp(e, setUp);
        out.push_back(&f);
    }
    return out;
}

}  // namespace engine
