// The two records kept in the store as JSON text, parsed from arbitrary bytes. A text that is no
// record must end in std::runtime_error, as the parsers promise; a record that parses must come
// back the same through its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "game/flow/stored_records.h"

namespace {
template <class Record, class Field>
void RoundTrip(const std::string& text, Field Record::*field) {
    Record record;
    try {
        record = Record::FromJson(text);
    } catch (const std::runtime_error&) {
        return;
    }
    if (Record::FromJson(record.ToJson()).*field != record.*field) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RoundTrip(text, &game::CurrentSelectedWeapons::Weapons);
    RoundTrip(text, &game::LevelRandomization::order);
    return 0;
}
