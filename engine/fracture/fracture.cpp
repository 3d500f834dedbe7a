/*
 * Turns a breakable object into fragments and keeps the costly cut ready for that moment. Wake
 * settles the seed and reports bad counts, then Frame either tends a fragment or prepares a cut
 * within the shared budget. Prepare builds a key of all that a cut depends on, reuses the cut
 * while the key matches, and otherwise runs shape, scale and cut in turn. Demolish goes through
 * Prepare as well, so a stale or absent cut is made good before any fragment is spawned. Shape and
 * cut are cached apart, because a new scale or seed needs only a new cut.
 */
#include "engine/fracture/fracture.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/fracture/fracture_setup.h"
#include "engine/media/renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// Problems logged once per component.
enum Problem : int { kBadCount = 1, kBadRefragment = 2, kNoShape = 4, kNoVolume = 8, kShapeNote = 16 };

// Each step can be undone (an addition, xor-shifts and multiplications by odd numbers), so two
// different inputs never give the same result.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t BoxSource(const BoxCollider& box) {
    float values[6] = {box.center.x, box.center.y, box.center.z, box.size.x, box.size.y, box.size.z};
    uint64_t h = 0x42;
    // Hashes the bit patterns in a fixed order, so swapping two values changes the digest as a
    // rule, and an edited box makes the old cut stale.
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = Mix(h ^ bits);
    }
    return h | (1ull << 63);  // never equal to a mesh version
}

// The tolerance is per axis, relative above 1 and absolute below: at scale 100 a difference of
// 0.001 still counts as the same, at 0.5 only 0.00001. Without it, rounding in the world scale
// could force a needless new cut.
bool SameScale(const glm::vec3& a, const glm::vec3& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), 1e-5f * glm::max(glm::abs(a), glm::vec3(1.0f))));
}

}  // namespace

// Members missing from this list restart at their defaults, among them the demolished flag, the
// logged problems, the collider and body references and the reuse bookkeeping. A new member must
// be added here if a copy is to keep it. The drawn seed goes along with the cut, since the key
// would not match under another seed.
Fracture::Fracture(const Fracture& other)
    : Component(other),
      fragmentCount(other.fragmentCount),
      seed(other.seed),
      innerMaterial(other.innerMaterial),
      density(other.density),
      refragmentCount(other.refragmentCount),
      prepareAhead(other.prepareAhead),
      HitCount(other.HitCount),
      drawnSeed_(other.drawnSeed_),
      shape_(other.shape_),
      shapeSource_(other.shapeSource_),
      cut_(other.cut_),
      cutKey_(other.cutKey_),
      sourceCut_(other.sourceCut_),
      pieceIndex_(other.pieceIndex_) {}

bool Fracture::CutKey::Matches(const CutKey& o) const {
    return seed == o.seed && fragments == o.fragments && separateInside == o.separateInside &&
           source == o.source && SameScale(scale, o.scale);
}

int Fracture::FragmentsToMake() const {
    return std::clamp(fragmentCount, 1, kMaxFragments);
}

int Fracture::FragmentsOfFragments() const {
    // A negative count falls through to the automatic one. With fragmentCount 40 that is 10; with
    // 10 it is 2; with 1 the quotient is 0 and the minimum of 2 applies.
    if (refragmentCount > 0) return std::min(refragmentCount, kMaxFragments);
    return std::max(2, FragmentsToMake() / 4);
}

uint64_t Fracture::SeedInUse() const {
    // Passing through 32 unsigned bits stops a negative seed from being sign-extended: -1 becomes
    // 4294967295. The fallback of 1 covers a call made before Wake has drawn a seed.
    if (seed != 0) return static_cast<uint64_t>(static_cast<uint32_t>(seed));
    return drawnSeed_ != 0 ? drawnSeed_ : 1;
}

void Fracture::ReportOnce(int what, const std::string& message) {
    if (reported_ & static_cast<unsigned>(what)) return;
    reported_ |= static_cast<unsigned>(what);
    if (what == kShapeNote)
        spdlog::warn("Fracture on '{}': {}", object().Path(), message);
    else
        spdlog::error("Fracture on '{}': {}", object().Path(), message);
}

// The order of fragment, mesh, box must stay the same as in CurrentShape, because the source
// chosen here labels the shape built there.
bool Fracture::CurrentKey(CutKey& key) const {
    key.seed = SeedInUse();
    key.fragments = FragmentsToMake();
    key.separateInside = innerMaterial != nullptr;
    key.scale = transform().lossyScale();
    if (sourceCut_) {
        // The constant does not say which piece this is, so code that changes sourceCut_ or
        // pieceIndex_ must also drop shape_ and cut_.
        key.source = 1;
        return true;
    }
    if (const MeshFilter* filter = GetComponent<MeshFilter>(); filter && filter->mesh) {
        key.source = filter->mesh->version();
        return true;
    }
    if (const BoxCollider* box = GetComponent<BoxCollider>()) {
        key.source = BoxSource(*box);
        return true;
    }
    return false;
}

// Returns the shape before scaling, so a change of scale reuses it. After a failure shape_ stays
// empty and the next call tries again, with ReportOnce keeping the log quiet.
std::shared_ptr<const FractureShape> Fracture::CurrentShape(uint64_t source) {
    if (shape_ && shapeSource_ == source) return shape_;
    shape_.reset();
    shapeSource_ = source;
    FractureShape shape;
    if (sourceCut_) {
        shape.parts.push_back(sourceCut_->pieces[pieceIndex_].shape);
    } else if (const MeshFilter* filter = GetComponent<MeshFilter>(); filter && filter->mesh) {
        std::string message;
        std::optional<FractureShape> fromMesh = MeshShape(*filter->mesh, message);
        if (!fromMesh) {
            ReportOnce(kNoVolume, "its mesh '" + filter->mesh->name + "' cannot be broken: " + message);
            return nullptr;
        }
        if (!message.empty()) ReportOnce(kShapeNote, "mesh '" + filter->mesh->name + "': " + message);
        shape = std::move(*fromMesh);
    } else if (const BoxCollider* box = GetComponent<BoxCollider>()) {
        std::optional<ConvexPart> part = BoxPart(box->center, box->size);
        if (!part) {
            ReportOnce(kNoVolume, "its box collider has no volume to break");
            return nullptr;
        }
        shape.parts.push_back(std::move(*part));
    } else {
        return nullptr;
    }
    shape_ = std::make_shared<const FractureShape>(std::move(shape));
    return shape_;
}

bool Fracture::Prepare() {
    CutKey key;
    if (!CurrentKey(key)) {
        ReportOnce(kNoShape, "nothing to break: the object has neither a mesh nor a box collider");
        return false;
    }
    if (cut_ && key.Matches(cutKey_)) return true;
    // The stale cut goes first, so that every failure below leaves no cut rather than an outdated
    // one.
    cut_.reset();
    std::shared_ptr<const FractureShape> shape = CurrentShape(key.source);
    if (!shape) return false;
    const FractureShape scaled = shape->Scaled(key.scale);
    // Negated so that a NaN volume is refused too.
    if (!(scaled.volume() > 1e-9f)) {
        // A fragment that has shrunk away has nothing left to break; say so only for authored objects.
        if (!sourceCut_) ReportOnce(kNoVolume, "its scale leaves no volume to break");
        return false;
    }
    auto cut = std::make_shared<FractureCut>(CutShape(scaled, {key.fragments, key.seed, key.separateInside}));
    cut->scale = key.scale;
    if (cut->pieces.empty()) {
        ReportOnce(kNoVolume, "the cut gave no fragments");
        return false;
    }
    // Cut and key change together and only on success; preparedCut and the test above rely on that
    // pair.
    cut_ = std::move(cut);
    cutKey_ = key;
    return true;
}

// Compares against a freshly built key, so a change of scale, settings or source since the cut
// yields nullptr. It never cuts by itself.
const FractureCut* Fracture::preparedCut() const {
    CutKey key;
    return cut_ && CurrentKey(key) && key.Matches(cutKey_) ? cut_.get() : nullptr;
}

void Fracture::Wake() {
    // Drawn from 1 upwards because 0 marks a seed not drawn yet. A copy that brought its drawn
    // seed along keeps it.
    if (seed == 0 && drawnSeed_ == 0) drawnSeed_ = static_cast<uint64_t>(engine().random().Range(1, INT_MAX));
    if (fragmentCount < 1 || fragmentCount > kMaxFragments)
        ReportOnce(kBadCount, "fragmentCount " + std::to_string(fragmentCount) + " is outside 1 to " +
                                  std::to_string(kMaxFragments) + "; " + std::to_string(FragmentsToMake()) +
                                  " is used");
    if (refragmentCount < 0 || refragmentCount > kMaxFragments)
        ReportOnce(kBadRefragment, "refragmentCount " + std::to_string(refragmentCount) +
                                       " is outside 0 to " + std::to_string(kMaxFragments) + "; " +
                                       std::to_string(FragmentsOfFragments()) + " is used");
    if (isFragment()) {
        collider_ = GetComponent<MeshCollider>();
        body_ = GetComponent<RigidBody>();
    } else if (!GetComponent<Collider>()) {
        GiveOwnColliders();
    }
}

void Fracture::Frame() {
    if (isFragment()) {
        TendFragment();
        return;
    }
    // A cut that has gone stale is not renewed here; Demolish does that. A logged lack of shape or
    // volume also ends the attempts, which would otherwise be repeated frame after frame.
    if (!prepareAhead || demolished_ || cut_ || (reported_ & (kNoShape | kNoVolume))) return;
    if (!detail::FractureBudgetLeft(engine())) return;
    const auto start = std::chrono::steady_clock::now();
    if (Prepare()) {
        // The pieces will join the parent's children: room for them beside what the list already
        // has room for, as each breakable under the parent adds its own, so that a demolition
        // handed fragments made ahead does not grow the list.
        if (Object* parent = object().parent())
            parent->ReserveChildren(parent->childRoom() + cut_->pieces.size());
        MakeFragmentsAhead();
    }
    // The time is charged even when Prepare fails, since the work was done all the same.
    detail::SpendFractureBudget(
        engine(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void Fracture::TendFragment() {
    // Absolute values let a mirrored fragment count by its size, and the largest axis decides, so
    // one that is merely flattened stays active.
    const glm::vec3 s = glm::abs(transform().lossyScale());
    if (std::max({s.x, s.y, s.z}) < kShrunkAway) {
        object().SetActive(false);
        // retired_ keeps the fragment from entering the list twice, and a shell count of zero
        // means there is no record to check it against for reuse.
        if (!retired_ && !demolished_ && shellComponents_ > 0) {
            retired_ = true;
            detail::RetiredFragments(engine()).emplace_back(&object());
        }
        return;
    }
    RigidBody* body = body_.Get();
    if (!body) return;
    const MeshCollider* collider = collider_.Get();
    const bool solid = collider && collider->isActiveAndEnabled();
    if (!solid && body->enabled()) {
        body->SetEnabled(false);
        // Remembers that the body was switched off here, so that one disabled by other code is not
        // switched back on when the collider returns.
        bodyParked_ = true;
    } else if (solid && bodyParked_) {
        body->SetEnabled(true);
        bodyParked_ = false;
    }
}

// A fracture object that wakes with no collider gets one convex hull per piece of its shape.
void Fracture::GiveOwnColliders() {
    CutKey key;
    if (!CurrentKey(key)) {
        ReportOnce(kNoShape, "nothing to break: the object has neither a mesh nor a box collider");
        return;
    }
    std::shared_ptr<const FractureShape> shape = CurrentShape(key.source);
    if (!shape) return;
    MeshCollider* first = nullptr;
    for (const ConvexPart& part : shape->parts) {
        auto& collider = object().AddComponent<MeshCollider>();
        collider.SetPoints(part.corners);
        if (!first) first = &collider;
    }
    const std::vector<Renderer*> renderers = object().GetComponents<Renderer>();
    // Dereferencing first is sound because each successful path of CurrentShape yields at least
    // one part, so the loop has set it.
    FractureSetUp setUp{object(), *this, *first, GetComponent<RigidBody>(), renderers, false};
    RunFragmentSetUp(engine(), setUp);
}

std::vector<Object*> Fracture::Demolish() {
    std::vector<Object*> out;
    Demolish(out);
    return out;
}

size_t Fracture::Demolish(std::vector<Object*>& out) {
    out.clear();
    if (demolished_) return 0;
    if (!live()) {
        spdlog::error("Fracture on '{}' cannot be demolished outside a live scene", object().Path());
        return 0;
    }
    if (!Prepare()) return 0;
    // Set only after Prepare succeeds, so a failed attempt leaves the object whole and can be
    // repeated. It precedes the spawning so that a second call made meanwhile returns 0.
    demolished_ = true;
    SpawnFragments(out);
    return out.size();
}

namespace {
const Registration<Fracture> kFracture("Fracture", [](auto& t) {
    t.Field("fragmentCount", &Fracture::fragmentCount);
    t.Field("seed", &Fracture::seed);
    t.Field("innerMaterial", &Fracture::innerMaterial);
    t.Field("density", &Fracture::density);
    t.Field("refragmentCount", &Fracture::refragmentCount);
    t.Field("prepareAhead", &Fracture::prepareAhead);
    t.Field("HitCount", &Fracture::HitCount);
});
}  // namespace

}  // namespace engine
