#pragma once
// Deep copies of object trees with their components, and remapping of the references inside.
#include <memory>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace engine {

// Copies the tree (alive parts only); the table maps every original to its copy and keeps every
// handle the component copies brought along. Routine handles in the copies start empty. The copy is
// detached.
std::unique_ptr<Object> CopyObjectTree(const Object& original, RemapTable& table);
// Points every handle copied into the tree that names an original at its copy; handles to anything
// outside the copied originals are kept. Call once every tree sharing the table is copied.
void RemapObjectTree(Object& root, RemapTable& table);

}  // namespace engine
