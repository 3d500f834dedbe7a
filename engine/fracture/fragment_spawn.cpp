// The cheap half of a demolition: scene objects for the pieces of a finished cut.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <span>
#include <string>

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

// A fragment's name: the object's, then " fragment " and the piece's number, written into the
// string's own room (a reused fragment's name has room enough).
void NameFragment(std::string& out, const std::string& name, size_t index) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    out.assign(name);
    out.append(" fragment ");
    out.append(digits, end);
}

// The parts of a fragment a demolition sets up, new or reused.
struct Shell {
    Object* object = nullptr;
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = nullptr;
    RigidBody* body = nullptr;
    MeshCollider* collider = nullptr;
    Fracture* fracture = nullptr;
    Object* inside = nullptr;
    MeshFilter* insideFilter = nullptr;
    MeshRenderer* insideRenderer = nullptr;
};

// Settings of a new component, for one that is handed out again.
void ResetBody(RigidBody& b) {
    static const RigidBody kFresh;
    b.mass = kFresh.mass;
    b.drag = kFresh.drag;
    b.angularDrag = kFresh.angularDrag;
    b.sleepThreshold = kFresh.sleepThreshold;
    b.useGravity = kFresh.useGravity;
    b.isKinematic = kFresh.isKinematic;
    b.freezeRotation = kFresh.freezeRotation;
    b.collisionDetection = kFresh.collisionDetection;
    b.parkOutsideBounds = kFresh.parkOutsideBounds;
    b.parkAtRest = kFresh.parkAtRest;
}

// Every part of a reused fragment on again, as a new one's would be.
void EnableAll(Object& o) {
    for (const auto& c : o.components()) c->SetEnabled(true);
    for (const auto& child : o.children()) {
        child->SetActive(true);
        EnableAll(*child);
    }
}

}  // namespace

Fracture* Fracture::TakeRetired(Engine& e, Object* parent, bool survivor, bool inside) {
    std::vector<Ref<Object>>& retired = detail::RetiredFragments(e);
    // The first that fits, one made ahead for this parent (or retired under it) before others.
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t found = kNone, keep = 0;
    bool foundOwn = false;
    for (size_t i = 0; i < retired.size(); ++i) {
        Object* o = retired[i].Get();
        Fracture* f = o ? o->GetComponent<Fracture>() : nullptr;
        if (!f || !f->retired_ || o->activeSelf()) {
            if (f) f->retired_ = false;  // shown again by someone else: no longer kept
            continue;
        }
        if (!foundOwn && f->ReusableUnder(parent, survivor, inside)) {
            const bool own = o->parent() == parent || f->aheadFor_ == parent;
            if (found == kNone || own) {
                found = keep;
                foundOwn = own;
            }
        }
        retired[keep++] = retired[i];
    }
    retired.resize(keep);
    if (found == kNone) return nullptr;
    Fracture* taken = retired[found].Get()->GetComponent<Fracture>();
    taken->retired_ = false;
    retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(found));
    return taken;
}

bool Fracture::ReusableUnder(Object* parent, bool survivor, bool inside) const {
    const Object& o = object();
    if (demolished_) return false;
    if (detail::IsFragmentsAheadHolder(engine(), o.parent())) {
        // Made ahead: it may go anywhere in the current scene.
        if (survivor || (parent && parent->scene() != o.scene())) return false;
    } else if (o.parent() != parent) {
        return false;
    } else if (!parent &&
               (engine().IsSurvivor(o) != survivor || (!survivor && o.scene() != &engine().scene()))) {
        return false;
    }
    const auto& parts = o.components();
    if (parts.size() != shellComponents_ || o.children().size() != shellChildren_) return false;
    for (const auto& c : parts)
        if (!c->alive()) return false;
    // The parts a demolition made, in their places.
    if (parts.size() < 5 || !dynamic_cast<MeshFilter*>(parts[0].get()) ||
        !dynamic_cast<MeshRenderer*>(parts[1].get()) || !dynamic_cast<RigidBody*>(parts[2].get()) ||
        !dynamic_cast<MeshCollider*>(parts[3].get()) || parts[4].get() != this)
        return false;
    if (o.children().size() != (inside ? 1u : 0u)) return false;
    if (inside) {
        const Object& child = *o.children()[0];
        const auto& childParts = child.components();
        if (!child.alive() || child.name != "Inside" || !child.children().empty() || childParts.size() != 2 ||
            !childParts[0]->alive() || !childParts[1]->alive() ||
            !dynamic_cast<MeshFilter*>(childParts[0].get()) ||
            !dynamic_cast<MeshRenderer*>(childParts[1].get()))
            return false;
    }
    return true;
}

void Fracture::MakeFragmentsAhead() {
    Engine& e = engine();
    if (!cut_) return;
    Object& self = object();
    if (self.scene() != &e.scene()) return;  // survivors break into new fragments
    // The holder first: a new scene's holder starts the count again, so the cap reached in an
    // earlier scene does not leave this one without fragments made ahead.
    Object& holder = detail::FragmentsAheadHolder(e);
    size_t& made = detail::FragmentsMadeAhead(e);
    if (made >= kFragmentsAhead) return;
    Object* parent = self.parent();
    // Room for the longest name and hull of this cut, so handing one out fills what is there.
    size_t points = 0;
    for (const FragmentPiece& piece : cut_->pieces) points = std::max(points, piece.collider.size());
    const size_t nameRoom = self.name.size() + 16;
    std::vector<Object*> shells;
    for (const FragmentPiece& piece : cut_->pieces) {
        if (made >= kFragmentsAhead) break;
        ++made;
        // Made where it will go and moved to the holder with the others below, so the parent's
        // list of children has room for all of them when they come back.
        Object& f = parent ? parent->AddChild(self.name) : e.CreateObject(self.name);
        f.SetActive(false);  // nothing wakes until it is handed out
        shells.push_back(&f);
        f.name.reserve(nameRoom);
        f.AddComponent<MeshFilter>();
        f.AddComponent<MeshRenderer>();
        f.AddComponent<RigidBody>();
        f.AddComponent<MeshCollider>().points.reserve(points);
        Fracture& fracture = f.AddComponent<Fracture>();
        if (piece.inside) {
            Object& inside = f.AddChild("Inside");
            inside.AddComponent<MeshFilter>();
            inside.AddComponent<MeshRenderer>();
        }
        RunFragmentShellSetUp(e, fracture);
        if (!f.alive()) continue;
        fracture.shellComponents_ = f.components().size();
        fracture.shellChildren_ = f.children().size();
        fracture.retired_ = true;
        fracture.aheadFor_ = parent;
        detail::RetiredFragments(e).emplace_back(&f);
    }
    for (Object* f : shells)
        if (f->alive()) f->SetParent(&holder, false);
}

void Fracture::ResetAsFragment() {
    static const Fracture kFresh;
    fragmentCount = kFresh.fragmentCount;
    seed = kFresh.seed;
    innerMaterial = nullptr;
    density = kFresh.density;
    refragmentCount = kFresh.refragmentCount;
    prepareAhead = kFresh.prepareAhead;
    HitCount = kFresh.HitCount;
    drawnSeed_ = 0;
    demolished_ = false;
    reported_ = 0;
    shape_.reset();
    shapeSource_ = 0;
    cut_.reset();
    cutKey_ = CutKey{};
    bodyParked_ = false;
}

void Fracture::SpawnFragments(std::vector<Object*>& out) {
    const std::shared_ptr<const FractureCut> cut = cut_;
    Object& self = object();
    Engine& e = engine();

    // Everything the fragments inherit, read before the object goes away.
    const glm::vec3 origin = transform().position();
    const glm::quat rotation = transform().rotation();
    Object* parent = self.parent();
    const bool survivor = !parent && e.IsSurvivor(self);
    const glm::vec3 localScale = parent ? UnitWorldScale(parent->transform().lossyScale()) : glm::vec3(1.0f);
    // The object stays (inactive), so its name and tag can be read where they are.
    const std::string& name = self.name;
    const std::string& tag = self.tag;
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

    out.reserve(cut->pieces.size());
    for (size_t i = 0; i < cut->pieces.size(); ++i) {
        const FragmentPiece& piece = cut->pieces[i];
        const glm::vec3 centre = origin + rotation * piece.center;
        const bool inside = piece.inside != nullptr;
        Shell shell;
        if (Fracture* reused = TakeRetired(e, parent, survivor, inside)) {
            // Settled as a new one would be while it is still inactive, then shown at the end of
            // its parent's children, where a new one would go.
            Object& f = reused->object();
            const auto& parts = f.components();
            shell = {&f,
                     static_cast<MeshFilter*>(parts[0].get()),
                     static_cast<MeshRenderer*>(parts[1].get()),
                     static_cast<RigidBody*>(parts[2].get()),
                     static_cast<MeshCollider*>(parts[3].get()),
                     reused};
            NameFragment(f.name, name, i);
            if (f.parent() != parent)
                f.SetParent(parent, false);  // made ahead: it joins the parent as its last child
            else
                f.SetAsLastSibling();
            f.transform().SetPosition(centre);
            f.transform().SetRotation(rotation);
            f.transform().localScale = localScale;
            ResetBody(*shell.body);
            shell.collider->isTrigger = false;
            // The hull's points go into the memory of the old ones.
            std::vector<glm::vec3> points = std::move(shell.collider->points);
            points.assign(piece.collider.begin(), piece.collider.end());
            shell.collider->SetPoints(std::move(points));
            reused->ResetAsFragment();
            if (inside) {
                shell.inside = f.children()[0].get();
                shell.insideFilter = static_cast<MeshFilter*>(shell.inside->components()[0].get());
                shell.insideRenderer = static_cast<MeshRenderer*>(shell.inside->components()[1].get());
                shell.inside->transform().localPosition = glm::vec3(0.0f);
                shell.inside->transform().localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
                shell.inside->transform().localScale = glm::vec3(1.0f);
            }
        } else {
            std::string fragmentName;
            NameFragment(fragmentName, name, i);
            Object& f =
                parent ? parent->AddChild(std::move(fragmentName)) : e.CreateObject(std::move(fragmentName));
            if (survivor) e.SurviveSceneLoads(f);
            shell.object = &f;
            f.tag = tag;
            f.layer = layer;
            f.transform().SetPosition(centre);
            f.transform().SetRotation(rotation);
            f.transform().localScale = localScale;
            shell.filter = &f.AddComponent<MeshFilter>();
            shell.filter->mesh = piece.surface;
            shell.renderer = &f.AddComponent<MeshRenderer>();
            shell.renderer->material = outer;
        }
        Object& f = *shell.object;
        f.tag = tag;
        f.layer = layer;
        shell.filter->mesh = piece.surface;
        shell.renderer->material = outer;
        shell.renderer->castShadows = castShadows;
        shell.renderer->receiveShadows = receiveShadows;

        const auto setBody = [&](RigidBody& b) {
            b.mass = std::max(fragmentDensity * piece.volume, 1e-6f);
            b.sleepThreshold = kFragmentSleepThreshold;
            // Settled debris leaves the physics world; the set-up hook may keep it in.
            b.parkAtRest = true;
        };
        const auto setFracture = [&](Fracture& fr) {
            fr.fragmentCount = fragmentsOfFragments;
            fr.refragmentCount = fragmentsOfFragments;
            fr.seed = seeds.Range(1, INT_MAX);
            fr.innerMaterial = innerMaterial;
            fr.density = fragmentDensity;
            fr.prepareAhead = false;  // most fragments shrink away unbroken
            fr.sourceCut_ = cut;
            fr.pieceIndex_ = i;
        };
        if (shell.fracture) {
            setBody(*shell.body);
            shell.body->SetVelocity(velocity + glm::cross(spin, centre - pivot));
            shell.body->SetAngularVelocity(spin);
            setFracture(*shell.fracture);
        } else {
            auto newBody = std::make_unique<RigidBody>();
            setBody(*newBody);
            shell.body = &AttachReady(f, std::move(newBody));
            shell.body->SetVelocity(velocity + glm::cross(spin, centre - pivot));
            shell.body->SetAngularVelocity(spin);

            auto newCollider = std::make_unique<MeshCollider>();
            newCollider->SetPoints(piece.collider);
            shell.collider = &AttachReady(f, std::move(newCollider));

            auto newFracture = std::make_unique<Fracture>();
            setFracture(*newFracture);
            shell.fracture = &AttachReady(f, std::move(newFracture));
            if (inside) {
                shell.inside = &f.AddChild("Inside");
                shell.inside->tag = tag;
                shell.inside->layer = layer;
                shell.insideFilter = &shell.inside->AddComponent<MeshFilter>();
                shell.insideFilter->mesh = piece.inside;
                shell.insideRenderer = &shell.inside->AddComponent<MeshRenderer>();
                shell.insideRenderer->material = innerMaterial;
            }
        }
        if (inside) {
            shell.inside->tag = tag;
            shell.inside->layer = layer;
            shell.insideFilter->mesh = piece.inside;
            shell.insideRenderer->material = innerMaterial;
            shell.insideRenderer->castShadows = castShadows;
            shell.insideRenderer->receiveShadows = receiveShadows;
        }
        if (!f.activeSelf()) {
            EnableAll(f);
            f.SetActive(true);
        }

        Renderer* renderers[2] = {shell.renderer, shell.insideRenderer};
        FractureSetUp setUp{f,
                            *shell.fracture,
                            *shell.collider,
                            shell.body,
                            std::span<Renderer* const>(renderers, inside ? 2 : 1),
                            true};
        RunFragmentSetUp(e, setUp);
        if (f.alive()) {
            shell.fracture->shellComponents_ = f.components().size();
            shell.fracture->shellChildren_ = f.children().size();
        }
        out.push_back(&f);
    }
}

}  // namespace engine
