#include "engine/core/object_copy.h"

#include <stdexcept>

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
void RemapRegisteredFields(Object& root, const RemapTable& table) {
    for (const auto& c : root.components()) {
        const ComponentType* type = TypeRegistry::Get().TypeOf(*c);
        if (!type) continue;
        for (const FieldInfo* f : type->AllFields())
            if (f->remap) f->remap(static_cast<Component*>(c.get()), table);
    }
    for (const auto& child : root.children()) RemapRegisteredFields(*child, table);
}

}  // namespace

}  // namespace engine
