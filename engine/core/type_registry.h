#pragma once
// One registration per component type (name, factory, copy, serialised fields, operations) and
// per plain record type. It serves content loading, instantiation and reference remapping.
//
//   static const engine::Registration<Loading> kLoading("Loading", [](auto& t) {
//       t.Field("SceneToLoad", &Loading::SceneToLoad);
//       t.Operation("LoadGamePlayScene", &Loading::LoadGamePlayScene);
//   });
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/identity.h"

namespace engine {

class Object;

// Original object or component -> its copy, for remapping references after a deep copy.
class RemapTable {
  public:
    void Add(const Identity* original, Identity* copy) { map_[original->slot()] = {original, copy}; }
    Identity* Find(const Identity* original) const {
        auto it = original ? map_.find(original->slot()) : map_.end();
        return it == map_.end() || it->second.original != original ? nullptr : it->second.copy;
    }
    // The copy of the original a handle names by its identity, with that original; nullptr when
    // the original is not in the table (or the handle names an earlier holder of its slot).
    struct Entry {
        const Identity* original;
        Identity* copy;
    };
    const Entry* FindIdentity(uint32_t slot, uint32_t generation) const {
        auto it = map_.find(slot);
        return it == map_.end() || it->second.original->generation() != generation ? nullptr : &it->second;
    }
    // Handles copied along with the tree, to be retargeted once the whole tree exists.
    std::vector<detail::RefBase*>& copiedRefs() { return copiedRefs_; }

  private:
    std::unordered_map<uint32_t, Entry> map_;
    std::vector<detail::RefBase*> copiedRefs_;
};

// What a field needs from the content loader: references, templates, assets and errors.
class FieldReader {
  public:
    virtual ~FieldReader() = default;
    // Resolves {"ref": "path"} against the file being loaded, once every object exists.
    virtual void DeferReference(const nlohmann::json& value, std::function<void(Object*)> assign) = 0;
    // A template by id (content/templates/<id>.json); fails the load when unknown.
    virtual Object* Template(const std::string& id) = 0;
    // An asset of the given type by id; fails the load when unknown.
    virtual std::shared_ptr<void> Asset(std::type_index type, const std::string& id) = 0;
    // Fails the load with a message naming the file and the current JSON path.
    [[noreturn]] virtual void Fail(const std::string& what) = 0;
    // Moves into a member or element of the JSON path, for messages.
    virtual void Push(const std::string& segment) = 0;
    virtual void Pop() = 0;
    // Whether the content folder has a scene of that name (for checks of fields naming scenes).
    virtual bool HasScene(const std::string& name) const = 0;
};

// Where a field lives in a live owner and what kind of value it is, for tools that show and edit
// values (an inspector); kOther for kinds they cannot edit (assets, records, lists). A reference
// is shown by its target: `data` is the live target's Identity, or nullptr when empty or gone.
enum class FieldKind { kOther, kBool, kInt, kEnum, kFloat, kVec2, kVec3, kVec4, kQuat, kString, kRef };
struct FieldView {
    FieldKind kind = FieldKind::kOther;
    void* data = nullptr;
};
template <class M>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class M>
FieldView ViewOf(M& value) {
    if constexpr (std::is_same_v<M, bool>)
        return {FieldKind::kBool, &value};
    else if constexpr (std::is_integral_v<M> && sizeof(M) == sizeof(int))
        return {FieldKind::kInt, &value};
    else if constexpr (std::is_enum_v<M> && sizeof(M) == sizeof(int))
        return {FieldKind::kEnum,
                &value};  // shown, not edited: a value outside the enumeration would be read as one
    else if constexpr (std::is_same_v<M, float>)
        return {FieldKind::kFloat, &value};
    else if constexpr (std::is_same_v<M, glm::vec2>)
        return {FieldKind::kVec2, &value};
    else if constexpr (std::is_same_v<M, glm::vec3>)
        return {FieldKind::kVec3, &value};
    else if constexpr (std::is_same_v<M, glm::vec4>)
        return {FieldKind::kVec4, &value};
    else if constexpr (std::is_same_v<M, glm::quat>)
        return {FieldKind::kQuat, &value};
    else if constexpr (std::is_same_v<M, std::string>)
        return {FieldKind::kString, &value};
    else if constexpr (IsRef<M>::value)
        return {FieldKind::kRef, static_cast<Identity*>(value.Get())};
    else
        return {FieldKind::kOther, &value};
}

struct FieldInfo {
    std::string name;
    std::function<FieldView(void* owner)> view;
    std::function<void(void* owner, const nlohmann::json&, FieldReader&)> load;
    std::function<void(void* owner, const RemapTable&)> remap;  // empty when the field holds no references
};

using OperationArg = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

struct OperationInfo {
    std::string name;
    std::function<void(Component&, const OperationArg&)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::type_index baseType = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::function<std::unique_ptr<Component>(const Component&)> copy;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Fields of the type and its registered bases, base first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view field) const;
    const OperationInfo* FindOperation(std::string_view op) const;
};

struct RecordType {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
};

class TypeRegistry {
  public:
    static TypeRegistry& Get();
    void Add(ComponentType type);
    void Add(RecordType type);
    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    const RecordType* FindRecord(std::type_index type) const;
    // The registration of a live component's dynamic type, or nullptr.
    const ComponentType* TypeOf(const Component& c) const { return Find(typeid(c)); }

  private:
    std::vector<std::unique_ptr<ComponentType>> components_;
    std::vector<std::unique_ptr<RecordType>> records_;
    std::unordered_map<std::string, const ComponentType*> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
    std::unordered_map<std::type_index, const RecordType*> recordsByType_;
};

}  // namespace engine

#include "engine/core/field_traits.h"

namespace engine {

// Collects the fields of one type T, component or record.
template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(std::vector<FieldInfo>& fields, std::vector<OperationInfo>* ops)
        : fields_(fields), ops_(ops) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.view = [member](void* owner) { return ViewOf(Self(owner)->*member); };
        f.load = [member](void* owner, const nlohmann::json& j, FieldReader& r) {
            FieldTraits<M>::Load(j, Self(owner)->*member, r);
        };
        if constexpr (FieldTraits<M>::kHasReferences) {
            f.remap = [member](void* owner, const RemapTable& t) {
                FieldTraits<M>::Remap(Self(owner)->*member, t);
            };
        }
        fields_.push_back(std::move(f));
        return *this;
    }

    // An enumeration field and the values it takes: Field("kind", &T::kind, {A, B, C}).
    template <class E>
    requires std::is_enum_v<E> TypeBuilder& Field(std::string name, E T::*member,
                                                  std::initializer_list<E> values) {
        return EnumField(std::move(name), member, std::vector<E>(values));
    }
    template <class E>
    requires std::is_enum_v<E> TypeBuilder& Field(std::string name, E T::*member,
                                                  std::type_identity_t<std::span<const E>> values) {
        return EnumField(std::move(name), member, std::vector<E>(values.begin(), values.end()));
    }

    TypeBuilder& Operation(std::string name, void (T::*op)()) {
        return AddOp(std::move(name),
                     [op](Component& c, const OperationArg&) { (static_cast<T&>(c).*op)(); });
    }
    template <class A>
    TypeBuilder& Operation(std::string name, void (T::*op)(A)) {
        return AddOp(std::move(name), [op](Component& c, const OperationArg& arg) {
            (static_cast<T&>(c).*op)(OperationArgAs<std::decay_t<A>>(arg));
        });
    }

  private:
    static T* Self(void* owner) {
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(static_cast<Component*>(owner));
        else
            return static_cast<T*>(owner);
    }
    template <class E>
    TypeBuilder& EnumField(std::string name, E T::*member, std::vector<E> values) {
        FieldInfo f;
        f.name = std::move(name);
        f.view = [member](void* owner) { return ViewOf(Self(owner)->*member); };
        f.load = [member, values = std::move(values)](void* owner, const nlohmann::json& j, FieldReader& r) {
            Self(owner)->*member = detail::ReadEnum<E>(j, values, r);
        };
        fields_.push_back(std::move(f));
        return *this;
    }
    TypeBuilder& AddOp(std::string name, std::function<void(Component&, const OperationArg&)> call) {
        if constexpr (std::is_base_of_v<Component, T>) {
            if (ops_) ops_->push_back({std::move(name), std::move(call)});
        }
        return *this;
    }
    std::vector<FieldInfo>& fields_;
    std::vector<OperationInfo>* ops_;
};

// Registers component type T (optionally below its registered base) at static initialisation.
template <class T, class Base = Component>
struct Registration {
    template <class Describe>
    Registration(std::string name, Describe describe) {
        ComponentType type;
        type.name = std::move(name);
        type.type = typeid(T);
        type.baseType = typeid(Base);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            type.make = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
            type.copy = [](const Component& c) {
                return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
            };
        }
        TypeBuilder<T> builder(type.fields, &type.operations);
        describe(builder);
        TypeRegistry::Get().Add(std::move(type));
    }
    explicit Registration(std::string name) : Registration(std::move(name), [](TypeBuilder<T>&) {}) {}
};

// Registers a plain record type R, loaded from a JSON object of its fields.
template <class R>
struct RecordRegistration {
    template <class Describe>
    RecordRegistration(std::string name, Describe describe) {
        RecordType type;
        type.name = std::move(name);
        type.type = typeid(R);
        TypeBuilder<R> builder(type.fields, nullptr);
        describe(builder);
        TypeRegistry::Get().Add(std::move(type));
    }
};

// Calls a registered operation by name on a component; false when the type has none of that name.
bool InvokeOperation(Component& c, std::string_view operation, const OperationArg& arg = {});

}  // namespace engine
