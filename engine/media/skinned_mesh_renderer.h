#pragma once
// A mesh whose vertices each follow one bone (a named child transform of the model), drawn as
// one renderer: an articulated low-poly figure whose parts move with its animated or ragdoll
// bones.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/identity.h"
#include "engine/media/renderer.h"

namespace engine {

class Object;

// One authored box of a figure, in its bone's own space.
struct SkinBox {
    std::string bone;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // authored as Euler degrees
    glm::vec4 color{1.0f};                       // multiplies the material's colour
};

// A box given by bone index, for building figures in code.
struct SkinBoxPart {
    int bone = 0;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 color{1.0f};
};

// A skinned mesh of one flat-shaded box per part. boneToMesh[b] is bone b's pose in mesh space
// at bind time; the bind poses are their inverses. Throws std::invalid_argument for a part whose
// bone has no pose.
Mesh BuildSkinnedFromBoxes(const std::vector<SkinBoxPart>& parts, const std::vector<glm::mat4>& boneToMesh);

class SkinnedMeshRenderer : public Renderer {
  public:
    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& other) = default;

    // Shared asset with bone indices and bind poses; built from `boxes` at wake when empty.
    std::shared_ptr<Mesh> mesh;
    // The bones, in the order of the mesh's bone indices.
    std::vector<Ref<Object>> bones;
    // Bone names, looked up under `rootBone` (or this object) at wake when `bones` is empty.
    std::vector<std::string> boneNames;
    Ref<Object> rootBone;
    // The figure's boxes, used at wake when no mesh is set; their bones join `boneNames`.
    std::vector<SkinBox> boxes;

    // Resolves bone names and builds the box mesh from the current pose; throws on a bone
    // name that names no object (the renderer then draws nothing).
    void Wake() override;

    // Per bone: mesh space to world space now (bone world matrix x bind pose). A missing or
    // destroyed bone gives this object's own matrix, so its part stays with the figure.
    void BoneMatrices(std::vector<glm::mat4>& out) const;
    // Vertex positions in world space now; empty when there is no valid skinned mesh.
    void ComputeSkinnedPositions(std::vector<glm::vec3>& out) const;
    // Positions and unit normals in world space now.
    void ComputeSkinned(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& normals) const;

    // Sets `bones` from the names (under rootBone or this object) and builds the box mesh.
    void ResolveAndBuild();
};

}  // namespace engine
