#include "engine/core/object_copy.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {
void RemapRegisteredFields(Object& root, const RemapTable& table);
}  // namespace

std::unique_ptr<Object> CopyObjectTree(const Object& original, RemapTable& table) {
    auto copy = std::make_unique<Object>(original);
    table.Add(&original, copy.get());
    for (const auto& c : original.components()) {
        if (!c->alive()) continue;
        const ComponentType* type = TypeRegistry::Get().TypeOf(*c);
        if (!type || !type->copy)
            throw std::logic_error("component type " + std::string(c->TypeName()) +
                                   " cannot be copied (not registered)");
        std::unique_ptr<Component> cc;
        {
            const CopyScope scope(table.copiedRefs());
            cc = type->copy(*c);
        }
        table.Add(c.get(), cc.get());
        copy->Attach(std::move(cc));
    }
    for (const auto& child : original.children()) {
        if (!child->alive()) continue;
        copy->AdoptChild(CopyObjectTree(*child, table));
    }
    return copy;
}

void RemapObjectTree(Object& root, RemapTable& table) {
    // Every handle the copies brought with them, registered field or not, follows its target.
    for (detail::RefBase* ref : table.copiedRefs()) ref->Retarget(table);
    table.copiedRefs().clear();
    RemapRegisteredFields(root, table);
}

namespace {
// The fields of a registered type that remap, bases first, gathered once per type: a pool's
// instantiation copies thousands of components of a few types, and gathering them each time
// was a sixth of the level's first frame. Registrations are all made before the first copy.
const std::vector<const FieldInfo*>& RemapFields(const ComponentType& type) {
    thread_local std::unordered_map<const ComponentType*, std::vector<const FieldInfo*>> gathered;
    auto [it, added] = gathered.try_emplace(&type);
    if (added)
        for (const FieldInfo* f : type.AllFields())
            if (f->remap) it->second.push_back(f);
    return it->second;
}

void RemapRegisteredFields(Object& root, const RemapTable& table) {
    for (const auto& c : root.components()) {
        const ComponentType* type = TypeRegistry::Get().TypeOf(*c);
        if (!type) continue;
        for (const FieldInfo* f : RemapFields(*type)) f->remap(static_cast<Component*>(c.get()), table);
    }
    for (const auto& child : root.children()) RemapRegisteredFields(*child, table);
}

}  // namespace

}  // namespace engine
