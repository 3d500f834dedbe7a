#pragma once
// The cut: a shape split into Voronoi cells around seeded points (voro++), each cell clipped to
// the convex part it lies in. This is the expensive step; its result is immutable and holds
// everything a demolition needs, so it can be made ahead of time and shared.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/fracture/convex_shape.h"
#include "engine/media/mesh.h"

namespace engine {

// One fragment, in the frame of the shape that was cut.
struct FragmentPiece {
    glm::vec3 center{0.0f};  // centroid
    float volume = 0.0f;
    // The cell relative to its centroid: what a later cut of this fragment works on.
    ConvexPart shape;
    // The points of its convex-hull collider: the cell moved in by kColliderInset, so that
    // neighbours start apart rather than inside each other's rounded collision margin, and
    // thinned to kColliderPoints corners, since contacts cost by the corner.
    std::vector<glm::vec3> collider;
    // Flat-shaded meshes relative to the centroid, wound outwards. `surface` holds the faces on
    // the cut shape's surface and `inside` the cut faces; with the inside not kept apart,
    // `surface` holds every face and `inside` is null.
    std::shared_ptr<Mesh> surface;
    std::shared_ptr<Mesh> inside;
};

constexpr float kColliderInset = 0.02f;
constexpr size_t kColliderPoints = 16;

struct FractureCut {
    std::vector<FragmentPiece> pieces;
    glm::vec3 scale{1.0f};  // the scale of the object the cut was made for
    float volume() const;
};

struct CutSettings {
    int fragments = 10;  // at least one per convex part; shared between parts by volume
    uint64_t seed = 1;
    bool separateInside = true;
};

// Cuts each part of the shape into cells; every part yields at least one piece. The same shape
// and settings give the same pieces.
FractureCut CutShape(const FractureShape& shape, const CutSettings& settings);

}  // namespace engine
