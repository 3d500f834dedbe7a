/*
 * Stores descriptions of component and record types, and uses them to find fields and operations
 * by name, call operations, and load or remap records. Lookups on a ComponentType climb through
 * baseType one registry lookup at a time, ending at a type that is unregistered or its own base.
 * The detail functions report bad input through FieldReader::Fail, which does not return, so the
 * code after a check relies on that check having passed.
 */
#include "engine/core/type_registry.h"

#include <cmath>
#include <limits>

#include "engine/core/object.h"

namespace engine {

TypeRegistry& TypeRegistry::Get() {
    // Constructed on the first call, so registrations made during static initialisation find it
    // ready whatever order their source files run in.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(ComponentType type) {
    // Held on the heap so that the pointers in the maps survive growth of components_. The maps
    // must be filled before the move below empties owned; a repeated name or type makes its lookup
    // return the newest entry.
    auto owned = std::make_unique<ComponentType>(std::move(type));
    byName_[owned->name] = owned.get();
    byType_[owned->type] = owned.get();
    components_.push_back(std::move(owned));
}

void TypeRegistry::Add(RecordType type) {
    auto owned = std::make_unique<RecordType>(std::move(type));
    recordsByType_[owned->type] = owned.get();
    records_.push_back(std::move(owned));
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const RecordType* TypeRegistry::FindRecord(std::type_index type) const {
    auto it = recordsByType_.find(type);
    return it == recordsByType_.end() ? nullptr : it->second;
}

std::vector<const FieldInfo*> ComponentType::AllFields() const {
    std::vector<const FieldInfo*> out;
    if (const ComponentType* base = TypeRegistry::Get().Find(baseType); base && base != this)
        out = base->AllFields();
    for (const FieldInfo& f : fields) out.push_back(&f);
    return out;
}

// The type's own fields are searched before its base's, so a subclass field hides a base field of
// the same name.
const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields)
        if (f.name == field) return &f;
    const ComponentType* base = TypeRegistry::Get().Find(baseType);
    return base && base != this ? base->FindField(field) : nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view op) const {
    for (const OperationInfo& o : operations)
        if (o.name == op) return &o;
    const ComponentType* base = TypeRegistry::Get().Find(baseType);
    return base && base != this ? base->FindOperation(op) : nullptr;
}

// True means the operation was found and called; an unregistered component type gives false, just
// like an unknown name.
bool InvokeOperation(Component& c, std::string_view operation, const OperationArg& arg) {
    const ComponentType* type = TypeRegistry::Get().TypeOf(c);
    const OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
    if (!op) return false;
    op->call(c, arg);
    return true;
}

namespace detail {

float ReadFloat(const nlohmann::json& j, FieldReader& r) {
    if (!j.is_number()) r.Fail("expected a number");
    const double d = j.get<double>();
    // Phrased as a negated <= so that NaN, which fails every comparison, is rejected along with
    // values such as 1e39.
    if (!(std::abs(d) <= std::numeric_limits<float>::max()))
        r.Fail("expected a number within the range of a float (about -3.4e38 to 3.4e38)");
    return static_cast<float>(d);
}

// A template is assigned at once but a ref is deferred, so whatever assign captures must still be
// valid when the loader calls it later.
void ReadObjectRef(const nlohmann::json& j, FieldReader& r, std::function<void(Object*)> assign) {
    if (j.is_object() && j.contains("template") && j["template"].is_string()) {
        assign(r.Template(j["template"].get<std::string>()));
        return;
    }
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
        r.DeferReference(j["ref"], std::move(assign));
        return;
    }
    r.Fail(R"(expected {"ref": "path"}, {"template": "id"} or null)");
}

Identity* ComponentOn(Object* o, const std::type_info& type) {
    if (!o) return nullptr;
    for (const auto& c : o->components()) {
        const ComponentType* t = TypeRegistry::Get().TypeOf(*c);
        // Walk the registered bases so a field of a base type accepts a subclass.
        while (t) {
            if (t->type == type) return c.get();
            const ComponentType* base = TypeRegistry::Get().Find(t->baseType);
            // A type registered as its own base would otherwise keep this loop running forever.
            t = base == t ? nullptr : base;
        }
        const Component& component = *c;
        // Matches a component by its exact dynamic type even when that type was never registered.
        if (std::type_index(typeid(component)) == std::type_index(type)) return c.get();
    }
    return nullptr;
}

Object* AsObject(Identity* identity) {
    // An unchecked downcast: the caller must already know that the identity belongs to an Object.
    return static_cast<Object*>(identity);
}

const RecordType* RecordOf(const std::type_info& type, FieldReader& r) {
    const RecordType* t = TypeRegistry::Get().FindRecord(type);
    if (!t) r.Fail(std::string("no record registered for field type ") + type.name());
    return t;
}

void LoadRecord(const RecordType& type, void* record, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected an object of " + type.name + " fields");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : type.fields)
            if (f.name == it.key()) field = &f;
        // Pushed before the unknown-key check so that the error path names the offending key.
        // Fields whose keys are absent from the JSON keep their current values.
        r.Push(it.key());
        if (!field) r.Fail("unknown field of " + type.name);
        field->load(record, it.value(), r);
        r.Pop();
    }
}

void RemapRecord(const std::type_info& type, void* record, const RemapTable& t) {
    const RecordType* rt = TypeRegistry::Get().FindRecord(type);
    // Unlike RecordOf, an unregistered type is passed over silently here.
    if (!rt) return;
    // remap is empty for fields without references, and calling an empty std::function would
    // throw.
    for (const FieldInfo& f : rt->fields)
        if (f.remap) f.remap(record, t);
}

}  // namespace detail
}  // namespace engine
