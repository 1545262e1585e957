// The stored preferences in the browser's localStorage, with the desktop file's guarantees:
// the whole store is one record written by a single setItem, so a write is whole or absent;
// a record that does not parse is kept aside under "<key>.broken-<UTC time>", one console
// warning says so, and the game starts with empty preferences.
#pragma once
#include <optional>
#include <string>

#include "platform/storage/Prefs.h"
#include "platform/storage/Shelf.h"

namespace vt::web {

class Store {
public:
    // `what` names the record in warnings ("preferences", "leaderboard").
    explicit Store(std::string key = "vantrel.prefs", std::string what = "preferences")
        : key_(std::move(key)), what_(std::move(what)) {}

    // The stored preferences, or an empty store (see above).
    Prefs Load();
    // Applied at every save to the record as another tab of this site left it: two tabs on one
    // origin share the record, and the one that saves last must not take back the other's
    // progress. The record is read afresh at each save, so nothing that tab wrote is missed.
    void SetMergeRule(Prefs::MergeRule rule) { merge_ = std::move(rule); }
    // Writes the whole store; the reason (with one console warning per run of failures) when
    // the browser refused (private mode, quota), in which case the values live on in memory.
    std::optional<std::string> Save(const Prefs& prefs);

private:
    std::string key_, what_;
    Prefs::MergeRule merge_;
    Prefs::Map merged_;
    bool lastFailed_ = false;
};

// Records of bytes in localStorage, each under "<prefix><name>" as base64 text written by one
// setItem, so whole or absent like the preferences' record.
class StorageShelf final : public Shelf {
public:
    explicit StorageShelf(std::string prefix = "vantrel.run.") : prefix_(std::move(prefix)) {}

    std::optional<std::string> Read(const std::string& name, size_t maxBytes, std::string* error) override;
    bool Has(const std::string& name) override;
    std::optional<std::string> Write(const std::string& name, const std::string& bytes) override;
    void Remove(const std::string& name) override;
    std::string KeepAside(const std::string& name) override;
    std::vector<std::string> Names(const std::string& prefix) override;

private:
    std::string prefix_;
};

std::string Base64(std::string_view bytes);
// Nullopt for text that is not base64.
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace vt::web
