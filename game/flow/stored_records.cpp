#include "game/flow/stored_records.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace game {
namespace {

std::vector<int32_t> ReadIntArray(const std::string& text, const char* member) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // malformed, or a number past a double
        throw std::runtime_error(std::string("stored ") + member + " record does not parse: " + e.what());
    }
    if (!j.is_object() || !j.contains(member) || !j[member].is_array())
        throw std::runtime_error(std::string("stored record has no array \"") + member + "\": " + text);
    std::vector<int32_t> out;
    for (const auto& v : j[member]) {
        if (!v.is_number_integer())
            throw std::runtime_error(std::string("stored ") + member + " holds a non-integer");
        out.push_back(v.get<int32_t>());
    }
    return out;
}

}  // namespace

std::string CurrentSelectedWeapons::ToJson() const {
    nlohmann::json arr = nlohmann::json::array();
    for (Weapon::Weapon_ w : Weapons) arr.push_back(static_cast<int32_t>(w));
    return nlohmann::json{{"Weapons", arr}}.dump();
}

CurrentSelectedWeapons CurrentSelectedWeapons::FromJson(const std::string& text) {
    CurrentSelectedWeapons r;
    for (int32_t v : ReadIntArray(text, "Weapons")) r.Weapons.push_back(static_cast<Weapon::Weapon_>(v));
    return r;
}

std::string LevelRandomization::ToJson() const {
    return nlohmann::json{{"order", order}}.dump();
}

LevelRandomization LevelRandomization::FromJson(const std::string& text) {
    LevelRandomization r;
    r.order = ReadIntArray(text, "order");
    return r;
}

}  // namespace game
