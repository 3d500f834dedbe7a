/*
 * Gathers writes in held_ until Commit lands them; reads look there before the backend. Put
 * commits at once outside a batch, while inside WriteTogether only the outermost level does. With
 * a partner, its records land first under a random token, then Save writes the entries and that
 * token in one transaction, and Settle reports the token to the partner. JoinPartner relies on the
 * same tokens to finish a pair whose store part is missing. When a commit fails, the policy
 * decides whether held writes are dropped or kept for the next try.
 */
#include "engine/store/key_value_store.h"

#include <exception>
#include <random>

#include <spdlog/spdlog.h>

#include "engine/store/store_partner.h"

namespace engine {
namespace {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string ValidUtf8(const std::string& text) {
    // dump makes the replacements while quoting; parsing the result takes the quotes and escapes
    // off again.
    const std::string quoted =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

// Tokens name a pair in two files, across runs and across a file that was moved aside and
// started afresh, so they are random rather than counted. 63 bits: SQLite integers are signed.
uint64_t NewToken() {
    static std::mt19937_64 source{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                  std::random_device{}()};
    uint64_t token = 0;
    while (token == 0) token = source() >> 1;
    return token;
}

std::vector<StoreEntry> AsEntries(const std::map<std::string, StoreValue, std::less<>>& values) {
    std::vector<StoreEntry> out;
    out.reserve(values.size());
    for (const auto& [key, value] : values) out.push_back({key, value});
    return out;
}

}  // namespace

KeyValueStore::Found KeyValueStore::Find(std::string_view key) const {
    if (auto it = held_.find(key); it != held_.end()) return {true, it->second};
    Found found = Load(key);
    if (found.exists && !found.value && damagedWarned_.emplace(key).second)
        spdlog::warn("{}: key '{}' holds a value of an unknown kind; it reads as its default", Label(), key);
    return found;
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t fallback) const {
    Found f = Find(key);
    if (const auto* i = f.value ? std::get_if<int32_t>(&*f.value) : nullptr) return *i;
    return fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    Found f = Find(key);
    if (auto* s = f.value ? std::get_if<std::string>(&*f.value) : nullptr) return std::move(*s);
    return std::string(fallback);
}

void KeyValueStore::Put(std::string_view key, StoreValue value) {
    if (auto it = held_.find(key); it != held_.end())
        it->second = std::move(value);
    else
        held_.emplace(std::string(key), std::move(value));
    // Inside a batch the write waits in held_. Outside, Commit also takes along writes kept from
    // an earlier failure.
    if (depth_ == 0) Commit();
}

void KeyValueStore::WriteTogether(const std::function<void()>& body) {
    // Two nested calls take depth_ through 0, 1, 2, 1, 0; the partner and Commit are reached only
    // on leaving 0 and on coming back to it.
    if (depth_++ == 0 && partner_) partner_->BeginTogether();
    std::exception_ptr failure;
    try {
        body();
    } catch (...) {
        // Held back so that depth_ comes down and the writes made so far are committed before the
        // caller sees it.
        failure = std::current_exception();
    }
    if (--depth_ == 0) {
        if (partner_) partner_->EndTogether();
        try {
            Commit();
        } catch (const StoreError&) {
            // The body's own failure says more; the writes are gone either way.
            if (!failure) throw;
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void KeyValueStore::Commit() {
    if (partner_ && partner_->HoldsPairedRecords()) {
        if (held_.empty() && unlanded_.empty()) {
            partner_->ReleasePaired();
        } else {
            const uint64_t token = NewToken();
            try {
                partner_->LandPaired(token, AsEntries(held_));
            } catch (const StoreError& e) {
                Failed(e);
                // Save is not reached: the store's writes must not land ahead of the partner's
                // records.
                return;
            }
            // Under the keeping policy it stays until a Save succeeds: with A left from a failed
            // Save and a new B, the next Save marks both.
            unlanded_.push_back(token);
        }
    }
    if (held_.empty() && unlanded_.empty()) return;
    try {
        Save(AsEntries(held_), unlanded_);
    } catch (const StoreError& e) {
        Failed(e);
        return;
    }
    held_.clear();
    const std::vector<uint64_t> landed = std::move(unlanded_);
    unlanded_.clear();
    if (partner_ && !landed.empty()) {
        try {
            partner_->Settle(landed);
        } catch (const StoreError& e) {
            // Harmless: the store holds the tokens, so the next start forgets these intents.
            spdlog::debug("{}: intents left for the next start: {}", Label(), e.what());
        }
    }
    if (failing_) {
        failing_ = false;
        spdlog::info("{}: the progress held in memory is saved again", Label());
    }
}

void KeyValueStore::Failed(const StoreError& e) {
    if (onFailure_ == OnWriteFailure::Throw) {
        // Otherwise later reads would see the refused write, and the next Put would save it.
        held_.clear();
        if (partner_) partner_->DropPaired();
        // A pair whose partner part landed stays for the next start, which finishes it.
        unlanded_.clear();
        throw e;
    }
    if (!failing_)
        spdlog::warn(
            "{}: progress cannot be saved ({}); it is kept in memory and saved once writing works again",
            Label(), e.what());
    failing_ = true;
}

bool KeyValueStore::HasUnsavedWrites() const {
    return !held_.empty() || !unlanded_.empty() || (partner_ && partner_->HasUnsaved());
}

bool KeyValueStore::RetryUnsaved() {
    // Inside a batch held_ is left to the outermost WriteTogether, so the answer is false while it
    // holds writes.
    if (depth_ == 0) Commit();
    if (partner_) partner_->RetryUnsaved();
    return !HasUnsavedWrites();
}

void KeyValueStore::JoinPartner(StorePartner& partner) {
    std::vector<uint64_t> tokens;
    for (const StorePartner::Intent& intent : partner.OpenIntents()) {
        // A landed token means the store's part was saved and only Settle is still due. Saving the
        // token with the writes keeps another cut before Settle from applying them twice.
        if (!HasLanded(intent.token)) {
            Save(intent.writes, {intent.token});
            spdlog::info("{}: finished the writes of a step that was cut short", Label());
        }
        tokens.push_back(intent.token);
    }
    if (!tokens.empty()) partner.Settle(tokens);
    // Comes after Settle, since these marks tell finished intents from open ones.
    ForgetLanded();
    partner_ = &partner;
}

void KeyValueStore::DeleteAll() {
    // Runs first because it may throw; the held writes then remain.
    Clear();
    held_.clear();
    unlanded_.clear();
    damagedWarned_.clear();
}

std::vector<StoreEntry> KeyValueStore::Entries() const {
    if (held_.empty()) return LoadAll();
    std::map<std::string, StoreValue, std::less<>> merged;
    for (StoreEntry& e : LoadAll()) merged.emplace(std::move(e.key), std::move(e.value));
    // A held value wins: stored a=1 and held a=2 give one entry, a=2.
    for (const auto& [key, value] : held_) merged.insert_or_assign(key, value);
    return AsEntries(merged);
}

nlohmann::json KeyValueStore::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const StoreEntry& e : Entries()) {
        nlohmann::json& slot = out[ValidUtf8(e.key)];
        if (const auto* i = std::get_if<int32_t>(&e.value))
            slot = *i;
        else
            slot = ValidUtf8(std::get<std::string>(e.value));
    }
    return out;
}

}  // namespace engine
