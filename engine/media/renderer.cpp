/*
 * Gives a component a material or mesh of its own when code first asks to change it, and until
 * then uses the one it was assigned. The Mutable methods remember their copy in `owned_`, while
 * the Draw methods only read.
 */
#include "engine/media/renderer.h"

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

// `owned_` is left out, so the new renderer clones the shared material before its first change.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      material(other.material),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows) {}

Material& Renderer::MutableMaterial() {
    // Assigning another material makes the two pointers differ, so the next change copies again.
    if (!material || owned_.lock() != material) {
        material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
        owned_ = material;
    }
    return *material;
}

const Material& Renderer::DrawMaterial() const {
    static const Material kDefault = Material::FromColor(glm::vec4(0.78f, 0.78f, 0.78f, 1.0f), "default");
    return material ? *material : kDefault;
}

MeshFilter::MeshFilter(const MeshFilter& other) : Component(other), mesh(other.mesh) {}

Mesh& MeshFilter::MutableMesh() {
    if (!mesh || owned_.lock() != mesh) {
        mesh = mesh ? std::make_shared<Mesh>(*mesh) : std::make_shared<Mesh>();
        owned_ = mesh;
    }
    return *mesh;
}

const Mesh* MeshRenderer::DrawMesh() const {
    // Gives nullptr without a filter, and also when the filter has no mesh.
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

namespace {
const Registration<Renderer> kRenderer("Renderer", [](auto& t) {
    t.Field("material", &Renderer::material);
    t.Field("castShadows", &Renderer::castShadows);
    t.Field("receiveShadows", &Renderer::receiveShadows);
});
const Registration<MeshFilter> kMeshFilter("MeshFilter", [](auto& t) { t.Field("mesh", &MeshFilter::mesh); });
const Registration<MeshRenderer, Renderer> kMeshRenderer("MeshRenderer");
}  // namespace

}  // namespace engine
