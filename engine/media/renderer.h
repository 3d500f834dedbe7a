#pragma once
// What every drawn component shares (material, shadows), the mesh holder and the mesh renderer.
// Drawing on or off is the component's enabled flag; the frontend draws renderers that are
// active and enabled, with transform().localToWorld() as the model matrix.
#include <memory>

#include "engine/core/component.h"
#include "engine/media/material.h"
#include "engine/media/mesh.h"

namespace engine {

class Renderer : public Component {
  public:
    // Shared asset; edit it through MutableMaterial() so the edit stays on this renderer.
    std::shared_ptr<Material> material;
    bool castShadows = true;
    bool receiveShadows = true;

    // This renderer's own material, copied from the shared one on first use (a white default
    // when there is none); later writes to it change only this renderer.
    Material& MutableMaterial();
    // The material to draw with: the assigned one, or the engine default when none is set.
    const Material& DrawMaterial() const;

  protected:
    Renderer() = default;
    // A copy shares the material again and makes its own on its first write.
    Renderer(const Renderer& other);

  private:
    std::weak_ptr<Material> owned_;  // the material MutableMaterial made
};

// The mesh an object shows (drawn by its MeshRenderer) and that mesh colliders may read.
class MeshFilter : public Component {
  public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter& other);

    std::shared_ptr<Mesh> mesh;

    // This object's own mesh, copied from the shared one on first use (an empty mesh when there
    // is none), so edits never reach other users of the asset.
    Mesh& MutableMesh();

  private:
    std::weak_ptr<Mesh> owned_;  // the mesh MutableMesh made
};

// Draws the MeshFilter of its object with its material.
class MeshRenderer : public Renderer {
  public:
    // The mesh to draw, or nullptr when the object has no filter or the filter no mesh.
    const Mesh* DrawMesh() const;
};

}  // namespace engine
