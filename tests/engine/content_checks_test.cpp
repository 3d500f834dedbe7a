// The authored content folder, each time with one file mutated the way a careless edit would:
// every mutation is refused when the folder is read, with the file and the JSON path named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/content_library.h"
#include "tests/engine/content_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ContentCopy;

// Index of the top object of a scene by its name.
size_t ObjectIndex(const json& scene, const std::string& name) {
    // Looks at the top list only, not at children. When the name is missing the failure is
    // recorded but the test goes on with index 0, so later errors in that case may just follow
    // from this one.
    for (size_t i = 0; i < scene["objects"].size(); ++i)
        if (scene["objects"][i].value("name", "") == name) return i;
    ADD_FAILURE() << "no object " << name;
    return 0;
}

// JSON path of the first component of `type` on the scene's top object `name`.
std::string ComponentPath(const json& scene, const std::string& name, const std::string& type) {
    const size_t o = ObjectIndex(scene, name);
    const json& components = scene["objects"][o]["components"];
    for (size_t c = 0; c < components.size(); ++c)
        if (components[c]["type"] == type)
            return "/objects/" + std::to_string(o) + "/components/" + std::to_string(c);
    // The empty path returned next is, as a JSON pointer, the whole document, so an edit made
    // through it lands on the root; the failure recorded here is the one to look at first.
    ADD_FAILURE() << name << " has no " << type;
    return "";
}

// Reads the whole folder, since the checks run while the library is constructed, and answers the
// message, or an empty string when the content is accepted. Only ContentError is caught; another
// kind of exception escapes and fails the test.
std::string LoadError(const fs::path& dir) {
    try {
        engine::ContentLibrary lib(dir);
    } catch (const engine::ContentError& e) {
        return e.what();
    }
    return "";
}

TEST(AuthoredContent, LoadsWithEveryCheck) {
    // The baseline for the mutations below: an error already in the authored folder could hide the
    // one a case means to cause.
    EXPECT_EQ(LoadError(BARRAGE_CONTENT_DIR), "");
}

TEST(AuthoredContent, EveryMutationIsRefusedNamingTheFileAndTheJsonPath) {
    // One careless edit and the refusal it must cause. The edit and the path come from the same
    // function, so a path can be built from indexes found in the file instead of being fixed here.
    struct Case {
        const char* what;
        const char* file;
        // Changes the file's JSON and answers the JSON path the message must name.
        std::function<std::string(json&)> mutate;
        // A part of the message, not all of it.
        const char* expected;
        // Text no JSON value can hold, put in at this JSON pointer of the written file.
        std::string rawAt = "";
        // Takes the place of the value at rawAt, quotes included. Both stay empty in cases whose
        // edit can be written as ordinary JSON.
        std::string raw = "";
    };
    std::string deep;  // 2,000 levels of children
    // Each level opens an object and an array, so 2,000 levels nest 4,000 deep, far past the limit
    // of 200. The next loop closes them in the reverse order.
    for (int i = 0; i < 2000; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 2000; ++i) deep += "]}";
    const Case cases[] = {
        {"the UIManager object removed", "scenes/Gameplay.json",
         [](json& j) {
             j["objects"].erase(ObjectIndex(j, "UIManager"));
             return std::string("/objects");
         },
         "no active object has a UIManager component"},
        {"the level manager's object inactive", "scenes/Gameplay.json",
         [](json& j) {
             // The component is still in the file; it must not count, because its object is
             // inactive.
             j["objects"][ObjectIndex(j, "LevelManager")]["active"] = false;
             return std::string("/objects");
         },
         "no active object has a LevelManager component"},
        {"a pooled manager removed from under the persistent root", "scenes/Gameplay.json",
         [](json& j) {
             // The managers are children of the root, which ObjectIndex doesn't search, so the
             // list is walked here.
             json& pooled = j["objects"][ObjectIndex(j, "PersistentRoot")]["children"];
             for (size_t i = 0; i < pooled.size(); ++i)
                 if (pooled[i].value("name", "") == "Arrows") pooled.erase(i);
             return std::string("/objects");
         },
         "no active object has a ArrowsManager component"},
        {"an empty level list", "scenes/Gameplay.json",
         [](json& j) {
             // The path found serves twice: as the pointer for the edit and, with the field's name
             // added, as the path the message must give.
             const std::string at = ComponentPath(j, "LevelManager", "LevelManager");
             j[json::json_pointer(at)]["Levels"] = json::array();
             return at + "/Levels";
         },
         "expected at least one level template"},
        {"a whole number past 32 bits", "scenes/Gameplay.json",
         [](json& j) {
             const std::string at = ComponentPath(j, "LevelManager", "LevelManager");
             // This is 2^32 + 1. Cut to 32 bits it would become 1 and pass as a plausible number,
             // so the range has to be checked before narrowing. The LL suffix keeps the whole
             // value.
             j[json::json_pointer(at)]["levelnumber"] = 4294967297LL;
             return at + "/levelnumber";
         },
         "expected a whole number from -2147483648 to 2147483647"},
        {"a weapon outside the enumeration", "scenes/Gameplay.json",
         [](json& j) {
             const std::string at = ComponentPath(j, "UIManager", "UIManager");
             j[json::json_pointer(at)]["WeaponSelectionUIInformation"][1]["weapon"] = 7;
             return at + "/WeaponSelectionUIInformation/1/weapon";
         },
         "expected one of 0, 1, 2, 3"},
        {"a loading scene that loads no scene", "scenes/LoadingScene.json",
         [](json& j) {
             const std::string at = ComponentPath(j, "Loading", "Loading");
             // Still a well-formed string, so only looking the scene up by name can refuse it.
             j[json::json_pointer(at)]["SceneToLoad"] = "Gameplai";
             return at + "/SceneToLoad";
         },
         "names no scene of the content folder ('Gameplai')"},
        {"the loading scene without its loading component", "scenes/LoadingScene.json",
         [](json& j) {
             j["objects"].erase(ObjectIndex(j, "Loading"));
             return std::string("/objects");
         },
         "no active object has a Loading component"},
        {"a float overflowing a double", "levels/level_1.json",
         [](json&) { return std::string("/components/0/GroundHeight"); }, "a number out of range",
         "/components/0/GroundHeight", "1e400"},
        {"an enemy type of 2^40", "levels/level_1.json",
         [](json& j) {
             // The low 32 bits of 2^40 are all zero, so a narrowed value would pass as the
             // permitted 0.
             j["components"][0]["EnemiesInformation"][0]["Enemies"][1]["enemyType"] = 1099511627776LL;
             return std::string("/components/0/EnemiesInformation/0/Enemies/1/enemyType");
         },
         "expected one of 0, 1, 2, 3 (enumeration value)"},
        {"an enemy type of 4", "levels/level_2.json",
         [](json& j) {
             // The first value past the enumeration, small enough that only the list of permitted
             // values can refuse it.
             j["components"][0]["EnemiesInformation"][0]["Enemies"][0]["enemyType"] = 4;
             return std::string("/components/0/EnemiesInformation/0/Enemies/0/enemyType");
         },
         "expected one of 0, 1, 2, 3 (enumeration value)"},
        {"fewer spawn points than enemies", "levels/level_1.json",
         [](json& j) {
             json& wave = j["components"][0]["EnemiesInformation"][0];
             // Dropping the last point leaves the others paired with their enemies, so only the
             // count is wrong.
             wave["SpawnPoints"].erase(wave["SpawnPoints"].size() - 1);
             return std::string("/components/0/EnemiesInformation/0/SpawnPoints");
         },
         "spawn points for"},
        {"a spawn point left empty", "levels/level_1.json",
         [](json& j) {
             // The slot stays in the list, so the count still fits and the check of the single
             // point has to catch it. The path names the slot and not the list.
             j["components"][0]["EnemiesInformation"][0]["SpawnPoints"][2] = nullptr;
             return std::string("/components/0/EnemiesInformation/0/SpawnPoints/2");
         },
         "expected the spawn point of enemy 2"},
        {"fewer destination markers than enemies", "levels/level_3.json",
         [](json& j) {
             json& wave = j["components"][0]["EnemiesInformation"][0];
             wave["Directions"].erase(0);
             return std::string("/components/0/EnemiesInformation/0/Directions");
         },
         "destination markers for"},
        {"a next enemy past the entry", "levels/level_1.json",
         [](json& j) {
             json& wave = j["components"][0]["EnemiesInformation"][0];
             // Valid positions run from 0 to size - 1, so the size itself is the first one past
             // the end.
             wave["SendEnemiesCount"] = wave["Enemies"].size();
             return std::string("/components/0/EnemiesInformation/0/SendEnemiesCount");
         },
         "(the entry's next enemy to send)"},
        {"2,000 levels of children", "templates/scenery/tree.json",
         [](json&) { return std::string("/children/0/children/0/"); },
         "nested deeper than 200 arrays and objects", "/children", "[" + deep + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for every case, removed at the end of the pass, so no edit carries over
        // into the next.
        ContentCopy copy;
        json j = copy.Read(c.file);
        const std::string path = c.mutate(j);
        if (c.rawAt.empty()) {
            copy.Write(c.file, j);
        } else {
            // The quotes belong to the marker because dump writes the placeholder as a string.
            // Replacing them too leaves bare text: "@raw@" becomes 1e400 as a number, not as a
            // string.
            const std::string marker = "\"@raw@\"";
            // Set after the mutation, so the placeholder goes into the JSON that is dumped next.
            j[json::json_pointer(c.rawAt)] = "@raw@";
            std::string text = j.dump(1);
            copy.WriteText(c.file, text.replace(text.find(marker), marker.size(), c.raw));
        }
        const std::string error = LoadError(copy.dir());
        // A search and not a comparison, so the path may be just the start of the one reported.
        // The deep case relies on this and gives only the first levels.
        EXPECT_NE(error.find((copy.dir() / c.file).string() + " at " + path), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(AuthoredContent, AGameplaySceneWithoutTheLoadingSceneIsRefused) {
    ContentCopy copy;
    // No JSON is edited here. The message must name the gameplay scene, which needs the missing
    // one, because the removed file can't be reported at a path of its own.
    fs::remove(copy.dir() / "scenes/LoadingScene.json");
    const std::string error = LoadError(copy.dir());
    EXPECT_NE(error.find("scenes/Gameplay.json: the game loads the scene 'LoadingScene'"), std::string::npos)
        << error;
}

}  // namespace
