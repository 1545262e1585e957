// The desktop's leaderboard: this device's ten best scores with the dates they were made,
// kept in a store of their own beside the preferences (the same atomic, damage-tolerant
// storage), and a leaderboard screen drawn by the game. The local player is signed in
// unless the build says otherwise.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/services/Services.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class LocalLeaderboard : public vt::Component, public vt::ILeaderboard {
public:
    VT_KIND(LocalLeaderboard, vt::Component, vt::ILeaderboard)
    struct Entry {
        int64_t score = 0;
        std::string date;  // YYYY-MM-DD, local
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static constexpr size_t kKept = 10;

    vt::Prefs* store = nullptr;    // null: kept in memory only
    bool signInSucceeds = true;

    vt::Node* obj_panel = nullptr;
    // One row per place, laid out as a table: place, score and date in their own columns.
    struct Row {
        vt::ui::Text* place = nullptr;
        vt::ui::Text* score = nullptr;
        vt::ui::Text* date = nullptr;
        // Watches the run of this place: shown only while `hasRun` says it is kept.
        vt::ui::Button* watch = nullptr;
    };
    std::vector<Row> txt_rows;
    vt::ui::Text* txt_empty = nullptr;
    vt::ui::Button* btn_close = nullptr;
    // "Watch best run": shown only while `hasBestRun` says a kept run exists; pressing it
    // closes the screen and calls `onWatchBest`. The front end that can play a run sets both.
    vt::ui::Button* btn_watchBest = nullptr;
    vt::Function<bool()> hasBestRun;
    vt::Function<void()> onWatchBest;
    // The same for each place: whether the run of the entry with this score is kept, and
    // what its watch button does (the screen closes first).
    vt::Function<bool(int64_t score)> hasRun;
    vt::Function<void(int64_t score)> onWatchRun;

    // ILeaderboard
    void SignIn(vt::Function<void(bool ok)> done) override;
    void ReportScore(int64_t score) override;
    void ShowLeaderboard() override;
    bool IsSignedIn() const override { return signedIn_; }

    void Hide();
    const std::vector<Entry>& Entries() const { return entries_; }

    // The stored text form: "score date" pairs separated by ';', best first. Entries that do
    // not read back whole are left out and counted in `unreadable`.
    static std::vector<Entry> Parse(const std::string& text, size_t* unreadable = nullptr);
    static std::string Serialise(const std::vector<Entry>& entries);
    // The same text into `out`, reusing its memory.
    static void SerialiseInto(std::string& out, const std::vector<Entry>& entries);
    // The board's file: a JSON array of records, best first,
    //   [{"score": 420, "date": "2026-12-25"}, ...]
    // Reading also takes the form earlier builds wrote (an object whose "entries" string holds
    // the pairs above), keeping every place, and has it saved anew as an array. A record that
    // is not a whole score and a plain date is read as an unreadable entry (see Awake).
    static vt::Prefs::TextForm StoredForm();
    // On the board's own store: a save keeps the best ten of what another copy of the game
    // stored and of this copy's, so that no place on the board is lost.
    static void UseMergeRule(vt::Prefs& store);

protected:
    void Awake() override;

private:
    void Fill();
    std::vector<Entry> entries_;
    std::string text_;  // the stored form, laid out again at every report
    bool signedIn_ = false;
};

}  // namespace Vantrel
