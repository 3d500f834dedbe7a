#pragma once
// Deep copies of object trees with their components, and remapping of the references inside.
#include <memory>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

// Copies the tree (alive parts only); the table maps every original to its copy. The copy is detached.
std::unique_ptr<Object> CopyObjectTree(const Object& original, RemapTable& table);
// Points every registered reference field of the tree that names an original at its copy.
void RemapObjectTree(Object& root, const RemapTable& table);

}  // namespace engine
