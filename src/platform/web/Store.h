// The stored preferences in the browser's localStorage, with the desktop file's guarantees:
// the whole store is one record written by a single setItem, so a write is whole or absent;
// a record that does not parse is kept aside under "<key>.broken-<UTC time>", one console
// warning says so, and the game starts with empty preferences.
#pragma once
#include <optional>
#include <string>

#include "platform/storage/Prefs.h"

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
    // The record's text, when it is not the preferences' JSON object (see Prefs::TextForm).
    void SetTextForm(Prefs::TextForm form) { form_ = std::move(form); }
    // Writes the whole store; the reason (with one console warning per run of failures) when
    // the browser refused (private mode, quota), in which case the values live on in memory.
    std::optional<std::string> Save(const Prefs& prefs);

private:
    std::string key_, what_;
    Prefs::MergeRule merge_;
    Prefs::TextForm form_ = Prefs::ObjectForm();
    Prefs::Map merged_;
    bool lastFailed_ = false;
};

}  // namespace vt::web
