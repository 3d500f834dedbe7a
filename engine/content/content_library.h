#pragma once
// The content folder: project.json (first scene, tags, layers), scenes/<Name>.json,
// templates/<id>.json and levels/<id>.json. Everything is read and checked at start-up (kinds and
// ranges of values, references, the component types' own checks, what code needs of the scenes
// it knows by name), so a bad file stops the program before play with one line naming the file
// and the JSON path.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/assets.h"
#include "engine/content/content_error.h"
#include "engine/core/object.h"

namespace engine {

class TagsAndLayers;

// Deepest object tree a file may build, instances' own trees included.
inline constexpr size_t kMaxObjectDepth = 64;
// Longest chain of templates that are instances of (or name) templates still being read.
inline constexpr size_t kMaxTemplateChain = 16;

class ContentLibrary {
  public:
    // Reads and checks the whole folder; throws ContentError on the first bad file.
    explicit ContentLibrary(std::filesystem::path folder);
    ~ContentLibrary();

    const std::filesystem::path& folder() const { return folder_; }
    // The scene the program opens first (project.json "firstScene").
    const std::string& firstScene() const { return firstScene_; }
    // Copies the project's tags and layer names into the table.
    void ApplyProject(TagsAndLayers& layers) const;

    bool HasScene(const std::string& name) const { return sceneFiles_.count(name) > 0; }
    // Throws ContentError for a name that is unsafe or names no scene.
    void CheckSceneName(const std::string& name) const;
    // The scene's objects, as the children of a detached holder object.
    const Object& SceneTemplate(const std::string& name) const;

    // A template by id: "templates/arrow.json" is "arrow", "levels/level_1.json" is "levels/level_1".
    Object* FindTemplate(const std::string& id) const;
    Object& Template(const std::string& id) const;
    std::vector<std::string> TemplateIds() const;

    AssetLibrary& assets() { return assets_; }

    // Builds a detached object tree from one object's JSON (tests and tools); refs resolve inside it.
    std::unique_ptr<Object> BuildObject(const nlohmann::json& object, const std::string& fileLabel);
    // Reads a template or a scene file's JSON with every check of the folder's own files, without
    // adding it to the library (tests and tools); throws ContentError.
    std::unique_ptr<Object> BuildTemplate(const nlohmann::json& file, const std::string& fileLabel);
    std::unique_ptr<Object> BuildScene(const std::string& name, const nlohmann::json& file,
                                       const std::string& fileLabel);

  private:
    friend class ContentFileReader;
    Object& LoadTemplate(const std::string& id);

    std::filesystem::path folder_;
    std::string firstScene_;
    nlohmann::json project_;
    std::map<std::string, std::unique_ptr<Object>> scenes_;
    std::map<std::string, std::unique_ptr<Object>> templates_;
    std::map<std::string, std::filesystem::path> templateFiles_;
    std::map<std::string, std::filesystem::path> sceneFiles_;
    std::vector<std::string> loading_;  // ids being loaded, outermost first: cycles and chains
    AssetLibrary assets_;
};

// Rejects names that could leave the content folder (separators, "..", empty).
bool IsSafeContentName(const std::string& name, bool allowSlash);

}  // namespace engine
