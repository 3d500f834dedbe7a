// The content reader on one file of arbitrary bytes, read against the authored folder (its
// templates, tags and layers): as a scene when it has "objects", else as a template. A bad file
// must end in a ContentError; any other way out (a crash, another exception, a leak, undefined
// behaviour) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/content_json.h"
#include "engine/content/content_library.h"

namespace {
engine::ContentLibrary& Library() {
    static engine::ContentLibrary library(BARRAGE_CONTENT_DIR);
    return library;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const nlohmann::json file = engine::ParseContentJson(text, "fuzz.json");
        // The gameplay scene's name, so its needs are checked too.
        if (file.is_object() && file.contains("objects"))
            Library().BuildScene("Gameplay", file, "fuzz.json");
        else
            Library().BuildTemplate(file, "fuzz.json");
    } catch (const engine::ContentError&) {
    }
    return 0;
}
