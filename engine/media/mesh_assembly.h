#pragma once
// Meshes put together from placed, coloured parts (a shaft, a head, fletching), and the mesh ids
// content code registers such meshes under.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/media/mesh.h"

namespace engine {

struct MeshPart {
    Mesh mesh;
    glm::mat4 place{1.0f};  // part space to the assembled mesh's space
    glm::vec4 color{1.0f};  // vertex colour; the material's colour multiplies it
};

// One mesh of all the parts, each moved by its placement and painted in its colour.
Mesh AssembleMesh(const std::vector<MeshPart>& parts, std::string name);

// A placement: translate, then rotate by Euler degrees (applied Z, X, Y), then scale.
glm::mat4 Place(const glm::vec3& position, const glm::vec3& degrees = glm::vec3(0.0f),
                const glm::vec3& scale = glm::vec3(1.0f));

using MeshMaker = std::function<Mesh()>;
// Registers the maker of a mesh id; an id taken already throws std::logic_error.
void RegisterMeshRecipe(std::string id, MeshMaker make);
// Registers meshes at static initialisation: `const engine::MeshRecipes k({{"arrow", Arrow}});`
struct MeshRecipes {
    MeshRecipes(std::initializer_list<std::pair<std::string, MeshMaker>> recipes);
};
// The registered mesh of an id; nullptr when nobody registered it.
std::shared_ptr<Mesh> MakeRecipeMesh(const std::string& id);

}  // namespace engine
