/*
 * Loads a whole content folder when the library is constructed and keeps the results as object
 * trees, so a bad file stops construction with a ContentError. The constructor reads project.json,
 * indexes the template, level and scene files by name, then builds the templates and after them
 * the scenes. Each template or scene gets its own ContentFileReader, which builds the tree, puts
 * references and component checks aside, and settles them once the tree is complete. A reader that
 * meets an instance calls back into LoadTemplate, so templates load recursively, with loading_
 * recording the chain in progress.
 */
#include "engine/content/content_library.h"

#include <algorithm>
#include <set>
#include <sstream>

#include <spdlog/spdlog.h>

#include "engine/content/component_checks.h"
#include "engine/content/content_json.h"
#include "engine/content/scene_requirements.h"
#include "engine/core/object_copy.h"
#include "engine/core/tags_layers.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// With slashes allowed, "weapons/arrow" passes while "/a", "a//b" and "a/../b" are refused;
// without them the name must be a single path part. Backslashes are refused in both cases.
bool IsSafeContentName(const std::string& name, bool allowSlash) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    if (!allowSlash && name.find('/') != std::string::npos) return false;
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// Reads one content file into objects, keeping the JSON path for messages.
class ContentFileReader final : public FieldReader {
  public:
    // A null tags pointer switches off the check of tag names. Otherwise the set must outlive the
    // reader, which keeps only the pointer.
    ContentFileReader(ContentLibrary& lib, std::string file, const std::set<std::string>* tags)
        : lib_(lib), file_(std::move(file)), tags_(tags) {}

    // Reports the path as it stands, so callers push the segment at fault first. Code after a Fail
    // relies on it not returning, and segments left on the path do not matter because the reader
    // is abandoned with the throw.
    [[noreturn]] void Fail(const std::string& what) override { throw ContentError(file_, JsonPath(), what); }
    void Push(const std::string& segment) override { path_.push_back(segment); }
    void Pop() override { path_.pop_back(); }
    bool HasScene(const std::string& name) const override { return lib_.HasScene(name); }

    // The named object may come later in the file, so only its name, the setter and a copy of the
    // current path are kept. ResolveReferences puts that path back for its message.
    void DeferReference(const json& value, std::function<void(Object*)> assign) override {
        deferred_.push_back({value.get<std::string>(), std::move(assign), path_});
    }
    Object* Template(const std::string& id) override {
        if (!IsSafeContentName(id, true)) Fail("unsafe template id '" + id + "'");
        if (!lib_.templateFiles_.count(id)) Fail("no template '" + id + "' in the content folder");
        // A template already built needs no further recursion, so the chain limit applies only to
        // one that still has to be loaded.
        if (!lib_.templates_.count(id) && lib_.loading_.size() >= kMaxTemplateChain) {
            std::string chain;
            for (const std::string& t : lib_.loading_) chain += t + " -> ";
            Fail("templates nest more than " + std::to_string(kMaxTemplateChain) + " deep (" + chain + id +
                 ")");
        }
        return &lib_.LoadTemplate(id);
    }
    std::shared_ptr<void> Asset(std::type_index type, const std::string& id) override {
        if (!IsSafeContentName(id, false) && id.find(':') == std::string::npos)
            Fail("unsafe asset id '" + id + "'");
        std::shared_ptr<void> a = lib_.assets_.Find(type, id);
        if (!a) Fail("no asset '" + id + "' of the expected kind");
        return a;
    }

    // `depth` is the object's depth in the file's tree (1 for a top object).
    std::unique_ptr<Object> ReadObject(const json& j, size_t depth = 1) {
        if (!j.is_object()) Fail("expected an object");
        if (depth > kMaxObjectDepth) Fail(DepthMessage());
        std::unique_ptr<Object> o;
        // The instance is copied before the rest is read, so the members, components, children and
        // overrides that follow change the copy and not the shared template.
        if (j.contains("instance")) {
            Push("instance");
            if (!j["instance"].is_string()) Fail("expected a template id");
            Object* tmpl = Template(j["instance"].get<std::string>());
            // The template's root takes the instance's own level, hence the minus one: an instance
            // at depth 3 of a template 2 levels deep reaches 3 - 1 + 2 = 4. Testing first avoids
            // copying a tree that would be refused.
            if (depth - 1 + TreeDepth(*tmpl) > kMaxObjectDepth)
                Fail(DepthMessage() + " with the instance's objects");
            Pop();
            RemapTable table;
            o = CopyObjectTree(*tmpl, table);
            RemapObjectTree(*o, table);
        } else {
            o = std::make_unique<Object>();
        }
        // nlohmann::json keeps object members sorted by key, so they are applied in that order and
        // not in the order of the file. The four keys skipped here have steps of their own.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "instance" || key == "components" || key == "children" || key == "overrides") continue;
            Push(key);
            if (!ReadMember(key, it.value(), *o))
                Fail(
                    "unknown object member (expected name, tag, layer, active, position, rotation, scale, "
                    "components, children, instance, overrides)");
            Pop();
        }
        if (j.contains("components")) {
            Push("components");
            if (!j["components"].is_array()) Fail("expected an array of components");
            for (size_t i = 0; i < j["components"].size(); ++i) {
                Push(std::to_string(i));
                // Only components written in this file are queued. Those that came with an
                // instance were checked when their template was built, and are queued again only
                // if ReadOverrides touches them.
                checks_.push_back({&ReadComponent(j["components"][i], *o), path_});
                Pop();
            }
            Pop();
        }
        if (j.contains("children")) {
            Push("children");
            if (!j["children"].is_array()) Fail("expected an array of objects");
            for (size_t i = 0; i < j["children"].size(); ++i) {
                Push(std::to_string(i));
                o->AdoptChild(ReadObject(j["children"][i], depth + 1));
                Pop();
            }
            Pop();
        }
        // Applied last, so an override can also reach components and children that this same
        // object added above.
        if (j.contains("overrides")) ReadOverrides(j["overrides"], *o);
        return o;
    }

    // Resolves the deferred references against the file's root ("" is the root itself), then
    // runs the checks of the components this file read or overrode.
    void ResolveReferences(Object& root, bool rootIsHolder) {
        // Needs the finished tree, since a reference may point forwards. In a scene the root is
        // only a holder, so an empty name has no object to stand for and fails; in a template it
        // gives the root object.
        for (auto& d : deferred_) {
            path_ = d.path;
            Object* target = d.target.empty() ? (rootIsHolder ? nullptr : &root) : root.FindChild(d.target);
            if (!target) Fail("reference '" + d.target + "' names no object of this file");
            d.assign(target);
        }
        deferred_.clear();
        // Runs after the last assignment, so a check sees references already set, whichever
        // component of the file holds them.
        for (const Checked& c : checks_) {
            path_ = c.path;
            for (const RegisteredCheck& check : ComponentChecks()) check.run(*c.component, *this);
        }
        checks_.clear();
        path_.clear();
    }

    // What code needs of a scene it knows by name (see scene_requirements.h).
    void CheckSceneRequirements(const std::string& name, const Object& holder) {
        for (const SceneRequirement& r : SceneRequirements()) {
            if (r.scene != name) continue;
            // Asks by name and not for a built scene, because scenes are built one after another
            // and the one needed may still be waiting.
            for (const std::string& scene : r.scenes)
                if (!lib_.HasScene(scene))
                    Fail("the game loads the scene '" + scene + "' from this scene, and scenes/ has no " +
                         scene + ".json");
            // The path is empty here, as ResolveReferences leaves it, so a missing component is
            // reported at /objects.
            Push("objects");
            for (const SceneRequirement::Needed& n : r.components)
                if (!HasActive(holder, n, false)) {
                    const ComponentType* t = TypeRegistry::Get().Find(n.type);
                    Fail("no active object has a " + (t ? t->name : std::string(n.type.name())) +
                         " component, and the game needs one in the " + name + " scene");
                }
            Pop();
        }
    }

  private:
    struct Deferred {
        std::string target;
        std::function<void(Object*)> assign;
        std::vector<std::string> path;
    };

    struct Checked {
        const Component* component;
        std::vector<std::string> path;
    };

    std::string JsonPath() const { return JsonPathText(path_); }

    static std::string DepthMessage() {
        return "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels";
    }
    // Counts levels: a lone object gives 1, an object with one child gives 2.
    static size_t TreeDepth(const Object& o) {
        size_t below = 0;
        for (const auto& child : o.children()) below = std::max(below, TreeDepth(*child));
        return below + 1;
    }
    // Whether an object active in the scene (the holder's children down) has the component.
    static bool HasActive(const Object& o, const SceneRequirement::Needed& n, bool check) {
        // The first call passes check as false, so the holder itself is not tested. Below it an
        // inactive object hides its whole subtree, including children whose own flag is active.
        if (check && !o.activeSelf()) return false;
        if (check)
            for (const auto& c : o.components())
                if (n.matches(*c)) return true;
        for (const auto& child : o.children())
            if (HasActive(*child, n, true)) return true;
        return false;
    }

    // One of the object's own members (name, tag, layer, active, pose); false for any other key.
    bool ReadMember(const std::string& key, const json& v, Object& o) {
        // A false result leaves the decision to the caller: ReadObject reports an unknown member,
        // while ReadOverrides goes on to try the key as a component type. These names therefore
        // win over a component type of the same name.
        if (key == "name") {
            if (!v.is_string()) Fail("expected a text");
            o.name = v.get<std::string>();
        } else if (key == "tag") {
            if (!v.is_string()) Fail("expected a text");
            if (tags_ && !tags_->count(v.get<std::string>()))
                Fail("unknown tag '" + v.get<std::string>() + "' (not in project.json)");
            o.tag = v.get<std::string>();
        } else if (key == "layer") {
            o.layer = ReadLayer(v);
        } else if (key == "active") {
            bool active = true;
            FieldTraits<bool>::Load(v, active, *this);
            o.SetActive(active);
        } else if (key == "position") {
            FieldTraits<glm::vec3>::Load(v, o.transform().localPosition, *this);
        } else if (key == "rotation") {
            FieldTraits<glm::quat>::Load(v, o.transform().localRotation, *this);
        } else if (key == "scale") {
            FieldTraits<glm::vec3>::Load(v, o.transform().localScale, *this);
        } else {
            return false;
        }
        return true;
    }

    int ReadLayer(const json& v) {
        if (v.is_number_integer()) {
            // The fit is tested before get<int>, which converts without a range check: 4294967296
            // would otherwise arrive as 0 and pass as a layer.
            if (!detail::IsIntegerOf<int>(v) || v.get<int>() < 0 || v.get<int>() >= 32)
                Fail("layer must be 0 to 31");
            return v.get<int>();
        }
        if (!v.is_string()) Fail("expected a layer name or number");
        int l = layers_.NameToLayer(v.get<std::string>());
        if (l < 0) Fail("unknown layer '" + v.get<std::string>() + "' (not in project.json)");
        return l;
    }

    Component& ReadComponent(const json& j, Object& o) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            Fail(R"(expected a component object with a "type")");
        const std::string typeName = j["type"].get<std::string>();
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        // A registered type that has no maker cannot be created from a file and is reported like
        // an unknown name. The extra segment is pushed only on this failing path, so it needs no
        // Pop.
        if (!type || !type->make) {
            Push("type");
            Fail("unknown component type '" + typeName + "'");
        }
        // Attached before its fields are read, so the component already belongs to its object
        // while they load.
        Component& c = o.Attach(type->make());
        ReadFields(j, c, *type);
        return c;
    }

    // Serves new components and overrides alike. Only the fields present are loaded, so the others
    // keep their defaults or, on an instance, the template's values. "enabled" is handled apart
    // from the registered fields because it goes through SetEnabled.
    void ReadFields(const json& j, Component& c, const ComponentType& type) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            Push(it.key());
            if (it.key() == "enabled") {
                bool e = true;
                FieldTraits<bool>::Load(it.value(), e, *this);
                c.SetEnabled(e);
            } else {
                const FieldInfo* f = type.FindField(it.key());
                if (!f) Fail("unknown field of " + type.name);
                f->load(static_cast<Component*>(&c), it.value(), *this);
            }
            Pop();
        }
    }

    // {"child/path" or "": {"ComponentType": {field: value}, "position": [...], ...}} applied to an
    // instance: component fields, or the child's own members (pose, active, tag, layer, name).
    void ReadOverrides(const json& j, Object& root) {
        Push("overrides");
        if (!j.is_object()) Fail("expected an object of child paths");
        for (auto it = j.begin(); it != j.end(); ++it) {
            Push(it.key());
            Object* target = it.key().empty() ? &root : root.FindChild(it.key());
            if (!target) Fail("the instance has no child '" + it.key() + "'");
            if (!it.value().is_object()) Fail("expected an object of component types and members");
            for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
                Push(ct.key());
                if (ReadMember(ct.key(), ct.value(), *target)) {
                    Pop();
                    continue;
                }
                const ComponentType* type = TypeRegistry::Get().Find(ct.key());
                Component* c = nullptr;
                // The loop has no break, so when an object has several components of the type the
                // last one takes the override. An unregistered name also leaves c null, so past
                // the next check type is known to be set.
                if (type)
                    for (const auto& comp : target->components())
                        if (TypeRegistry::Get().TypeOf(*comp) == type) c = comp.get();
                if (!c) Fail("the object has no component '" + ct.key() + "'");
                if (!ct.value().is_object()) Fail("expected an object of fields");
                ReadFields(ct.value(), *c, *type);
                // The template's own check saw the values before the override, so the component is
                // queued again, with the override's path for the message. One that is both read
                // and overridden in the same object is checked twice.
                checks_.push_back({c, path_});
                Pop();
            }
            Pop();
        }
        Pop();
    }

  public:
    // Filled by the builder through ApplyProject before the first ReadObject, since ReadLayer
    // looks names up here.
    TagsAndLayers layers_;

  private:
    ContentLibrary& lib_;
    std::string file_;
    const std::set<std::string>* tags_;
    // Segments from the file's root to the value being read. Push and Pop have to pair wherever
    // reading goes on, or later messages name the wrong place.
    std::vector<std::string> path_;
    std::vector<Deferred> deferred_;
    // Points at components of the tree being built, so that tree must stay alive until
    // ResolveReferences has run.
    std::vector<Checked> checks_;
};

ContentLibrary::ContentLibrary(fs::path folder) : folder_(std::move(folder)) {
    const fs::path projectFile = folder_ / "project.json";
    const std::string projectLabel = (folder_ / "project.json").string();
    if (!fs::exists(projectFile))
        throw ContentError(projectLabel, "", "missing (is --content a content folder?)");
    project_ = ReadContentFile(projectFile, projectLabel);
    if (!project_.is_object()) throw ContentError(projectLabel, "", "expected an object");
    // The contains test comes first because operator[] on a JSON value that is not const would add
    // the missing key as null.
    if (!project_.contains("firstScene") || !project_["firstScene"].is_string())
        throw ContentError(projectLabel, "/firstScene", "expected the name of the first scene");
    firstScene_ = project_["firstScene"].get<std::string>();
    // Applied to a throwaway object, only so that errors in the tags, layers and collision pairs
    // show before any other file is read.
    TagsAndLayers check;
    ApplyProject(check);

    // Index every template file first so templates may refer to each other in any order.
    for (const char* dir : {"templates", "levels"}) {
        const fs::path base = folder_ / dir;
        if (!fs::exists(base)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            // Ids from templates/ leave the folder name out and ids from levels/ keep it:
            // templates/weapons/arrow.json becomes "weapons/arrow" and levels/one.json becomes
            // "levels/one". If both folders give the same id, the file from levels/ replaces the
            // other, being indexed later. generic_string gives forward slashes on every platform.
            std::string id = fs::relative(entry.path(), std::string(dir) == "templates" ? base : folder_)
                                 .replace_extension()
                                 .generic_string();
            templateFiles_[id] = entry.path();
        }
    }
    // Scenes are known by name before any file is read, so checks can see which names exist.
    const fs::path scenes = folder_ / "scenes";
    // Only files directly inside scenes/ count, and the name is the file name without .json.
    if (fs::exists(scenes))
        for (const auto& entry : fs::directory_iterator(scenes))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                sceneFiles_[entry.path().stem().string()] = entry.path();
    if (!HasScene(firstScene_))
        throw ContentError(projectLabel, "/firstScene", "no scene '" + firstScene_ + "' in scenes/");

    // Returns at once for a template that an earlier one already pulled in. LoadTemplate adds to
    // templates_ and only reads templateFiles_, so the map being walked does not change.
    for (const auto& [id, file] : templateFiles_) LoadTemplate(id);
    for (const auto& [name, file] : sceneFiles_) {
        const std::string label = file.string();
        scenes_[name] = BuildScene(name, ReadContentFile(file, label), label);
    }
}

std::unique_ptr<Object> ContentLibrary::BuildScene(const std::string& name, const json& j,
                                                   const std::string& label) {
    TagsAndLayers project;
    ApplyProject(project);
    std::set<std::string> tags(project.tags().begin(), project.tags().end());
    // The tag set is declared before the reader that points to it, so it is destroyed after it.
    ContentFileReader reader(*this, label, &tags);
    ApplyProject(reader.layers_);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw ContentError(label, "", R"(expected {"objects": [...]})");
    auto holder = std::make_unique<Object>(name);
    reader.Push("objects");
    for (size_t i = 0; i < j["objects"].size(); ++i) {
        reader.Push(std::to_string(i));
        // Read at the default depth of 1, so the holder does not count towards the depth limit.
        holder->AdoptChild(reader.ReadObject(j["objects"][i]));
        reader.Pop();
    }
    reader.Pop();
    reader.ResolveReferences(*holder, true);
    reader.CheckSceneRequirements(name, *holder);
    return holder;
}

ContentLibrary::~ContentLibrary() = default;

// All three sections are optional. Entries are checked and applied one by one, so a throw leaves
// the given object partly filled.
void ContentLibrary::ApplyProject(TagsAndLayers& layers) const {
    const std::string label = (folder_ / "project.json").string();
    if (project_.contains("tags")) {
        if (!project_["tags"].is_array()) throw ContentError(label, "/tags", "expected an array of texts");
        for (size_t i = 0; i < project_["tags"].size(); ++i) {
            const json& t = project_["tags"][i];
            if (!t.is_string()) throw ContentError(label, "/tags/" + std::to_string(i), "expected a text");
            layers.AddTag(t.get<std::string>());
        }
    }
    if (project_.contains("layers")) {
        const json& l = project_["layers"];
        if (!l.is_object()) throw ContentError(label, "/layers", R"(expected {"<index>": "name"})");
        for (auto it = l.begin(); it != l.end(); ++it) {
            // Stays -1 when the key is not a number, so the range test below reports that case
            // too.
            int index = -1;
            try {
                index = std::stoi(it.key());
            } catch (...) {
            }
            if (index < 0 || index >= 32 || !it.value().is_string())
                throw ContentError(label, "/layers/" + it.key(), "expected a layer index 0 to 31 and a name");
            layers.SetLayerName(index, it.value().get<std::string>());
        }
    }
    if (project_.contains("ignoreCollisions")) {
        const json& pairs = project_["ignoreCollisions"];
        const std::string path = "/ignoreCollisions";
        if (!pairs.is_array())
            throw ContentError(label, path, R"(expected an array of ["layer", "layer"] pairs)");
        for (size_t i = 0; i < pairs.size(); ++i) {
            const json& pair = pairs[i];
            const std::string at = path + "/" + std::to_string(i);
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                throw ContentError(label, at, R"(expected ["layer", "layer"])");
            // Names are looked up in the object being filled, which is why the "layers" section
            // has to be applied before the pairs.
            const int a = layers.NameToLayer(pair[0].get<std::string>());
            const int b = layers.NameToLayer(pair[1].get<std::string>());
            if (a < 0 || b < 0) throw ContentError(label, at, "names a layer that is not in \"layers\"");
            layers.SetLayersCollide(a, b, false);
        }
    }
}

// Goes by scenes_, which holds the built scenes, so the at() in SceneTemplate cannot miss once
// this has returned.
void ContentLibrary::CheckSceneName(const std::string& name) const {
    if (!IsSafeContentName(name, false))
        throw ContentError(name, "", "refused scene name (path separators or ..)");
    if (!scenes_.count(name))
        throw ContentError((folder_ / "scenes" / (name + ".json")).string(), "", "no such scene");
}

const Object& ContentLibrary::SceneTemplate(const std::string& name) const {
    CheckSceneName(name);
    return *scenes_.at(name);
}

// Loads nothing: a template whose file is still being read is not in templates_ yet and gives
// nullptr.
Object* ContentLibrary::FindTemplate(const std::string& id) const {
    auto it = templates_.find(id);
    return it == templates_.end() ? nullptr : it->second.get();
}

// Hands out the library's own object and not a copy, so a change made through the reference shows
// in instances copied from it afterwards.
Object& ContentLibrary::Template(const std::string& id) const {
    Object* t = FindTemplate(id);
    if (!t) throw ContentError(id, "", "no such template");
    return *t;
}

std::vector<std::string> ContentLibrary::TemplateIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, t] : templates_) ids.push_back(id);
    return ids;
}

// The id must be in templateFiles_, because at() would throw std::out_of_range and not a
// ContentError. The reader tests this beforehand and the constructor takes its ids from that map.
Object& ContentLibrary::LoadTemplate(const std::string& id) {
    if (auto it = templates_.find(id); it != templates_.end()) return *it->second;
    const fs::path file = templateFiles_.at(id);
    const std::string label = file.string();
    // A template enters templates_ only when finished, so a cycle gets past the lookup above and
    // is caught here: with a using b and b using a, loading_ holds a and b when a is asked for
    // again.
    if (std::find(loading_.begin(), loading_.end(), id) != loading_.end())
        throw ContentError(label, "", "template '" + id + "' contains itself");
    loading_.push_back(id);
    // Takes the id off again on a throw as well as on return, so loading_ always lists just the
    // templates in progress.
    struct Done {
        std::vector<std::string>& loading;
        ~Done() { loading.pop_back(); }
    } done{loading_};
    std::unique_ptr<Object> root = BuildTemplate(ReadContentFile(file, label), label);
    Object& r = *root;
    // Moving the pointer into the map does not move the object, so r stays valid.
    templates_[id] = std::move(root);
    return r;
}

// Here the file's JSON is itself one object, so an empty reference means that root, and the scene
// requirements do not apply.
std::unique_ptr<Object> ContentLibrary::BuildTemplate(const json& j, const std::string& label) {
    TagsAndLayers project;
    ApplyProject(project);
    std::set<std::string> tags(project.tags().begin(), project.tags().end());
    ContentFileReader reader(*this, label, &tags);
    ApplyProject(reader.layers_);
    std::unique_ptr<Object> root = reader.ReadObject(j);
    reader.ResolveReferences(*root, false);
    return root;
}

// Passes no tag set, so a tag missing from project.json is accepted, while layer names are still
// resolved against it. The tree goes to the caller and is not stored in templates_.
std::unique_ptr<Object> ContentLibrary::BuildObject(const json& object, const std::string& fileLabel) {
    ContentFileReader reader(*this, fileLabel, nullptr);
    ApplyProject(reader.layers_);
    std::unique_ptr<Object> root = reader.ReadObject(object);
    reader.ResolveReferences(*root, false);
    return root;
}

}  // namespace engine
