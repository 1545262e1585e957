#include "game/services/LocalLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/scene/World.h"
#include "game/screens/ScreenTrace.h"

namespace Vantrel {

namespace {
constexpr const char* kKey = "entries";

bool PlainDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    return true;
}
void SortAndKeepBest(std::vector<LocalLeaderboard::Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (entries.size() > LocalLeaderboard::kKept) entries.resize(LocalLeaderboard::kKept);
}

const std::string* StoredText(const vt::Prefs::Map& m) {
    auto it = m.find(kKey);
    return it == m.end() ? nullptr : std::get_if<std::string>(&it->second);
}
}  // namespace

std::vector<LocalLeaderboard::Entry> LocalLeaderboard::Parse(const std::string& text, size_t* unreadable) {
    std::vector<Entry> out;
    if (unreadable) *unreadable = 0;
    // Entries are split by hand: a string stream would bring the locale machinery along.
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t cut = rest.find(';');
        const std::string_view item = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        size_t space = item.find(' ');
        if (space == std::string::npos) {
            if (unreadable && !item.empty()) ++*unreadable;
            continue;
        }
        Entry e;
        auto [p, ec] = std::from_chars(item.data(), item.data() + space, e.score);
        e.date = std::string(item.substr(space + 1));
        // An entry that does not read back whole is left out rather than shown wrong.
        if (ec != std::errc() || p != item.data() + space || e.score < 0 || !PlainDate(e.date)) {
            if (unreadable) ++*unreadable;
            continue;
        }
        out.push_back(e);
    }
    SortAndKeepBest(out);
    return out;
}

std::string LocalLeaderboard::Serialise(const std::vector<Entry>& entries) {
    std::string s;
    for (const Entry& e : entries) {
        if (!s.empty()) s += ';';
        s += std::to_string(e.score) + ' ' + e.date;
    }
    return s;
}


void LocalLeaderboard::UseMergeRule(vt::Prefs& store) {
    store.SetMergeRule([](const vt::Prefs::Map& stored, vt::Prefs::Map& mine) {
        const std::string* theirs = StoredText(stored);
        if (!theirs) return;
        const std::string* own = StoredText(mine);
        std::vector<Entry> all = Parse(own ? *own : std::string());
        for (const Entry& e : Parse(*theirs))
            if (std::none_of(all.begin(), all.end(), [&](const Entry& o) { return o.score == e.score; })) all.push_back(e);
        SortAndKeepBest(all);
        mine.insert_or_assign(kKey, Serialise(all));
    });
}

void LocalLeaderboard::Awake() {
    if (store) {
        size_t unreadable = 0;
        const bool notText = store->HasKey(kKey) && !StoredText(store->Values());
        entries_ = Parse(store->GetString(kKey), &unreadable);
        if (unreadable > 0 || notText) {
            // Shown wrong or dropped for good at the next report would both lose a place:
            // the file as it was is kept for whoever wants to look, the readable rest stays.
            store->KeepAside(notText ? std::string("holds no list of entries")
                                     : "has " + std::to_string(unreadable) + " unreadable " +
                                           (unreadable == 1 ? "entry" : "entries") + " (keeping the " +
                                           std::to_string(entries_.size()) + " readable)");
            store->SetString(kKey, Serialise(entries_));
        }
    }
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { Hide(); });
    if (btn_watchBest)
        btn_watchBest->onClick.Subscribe(this, [this] {
            Hide();
            if (onWatchBest) onWatchBest();
        });
    for (size_t i = 0; i < txt_rows.size(); ++i)
        if (vt::ui::Button* watch = txt_rows[i].watch)
            watch->onClick.Subscribe(this, [this, i] {
                if (i >= entries_.size()) return;
                const int64_t score = entries_[i].score;
                Hide();
                if (onWatchRun) onWatchRun(score);
            });
    if (obj_panel) obj_panel->SetActive(false);
}

void LocalLeaderboard::SignIn(std::function<void(bool ok)> done) {
    signedIn_ = signInSucceeds;
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("call", "sign_in").Add("ok", signedIn_));
    if (done) done(signedIn_);
}

void LocalLeaderboard::ReportScore(int64_t score) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("score", (long long)score));
    if (score <= 0) return;  // an empty run is no place on the board
    const vt::LocalDateTime now = vt::W().Now();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    // The same best reported again after every run is one entry, not ten.
    for (const Entry& e : entries_)
        if (e.score == score) return;
    entries_.push_back({score, date});
    SortAndKeepBest(entries_);
    if (store) store->SetString(kKey, Serialise(entries_));
}

void LocalLeaderboard::ShowLeaderboard() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("call", "show"));
    if (!obj_panel || obj_panel->ActiveSelf()) return;
    Fill();
    obj_panel->SetActive(true);
    TraceScreen("leaderboard", true);
}

void LocalLeaderboard::Hide() {
    if (!obj_panel || !obj_panel->ActiveSelf()) return;
    obj_panel->SetActive(false);
    TraceScreen("leaderboard", false);
}

void LocalLeaderboard::Fill() {
    for (size_t i = 0; i < txt_rows.size(); ++i) {
        const bool filled = i < entries_.size();
        const Row& row = txt_rows[i];
        if (row.place) row.place->SetText(filled ? std::to_string(i + 1) + "." : "");
        if (row.score) row.score->SetText(filled ? std::to_string(entries_[i].score) : "");
        if (row.date) row.date->SetText(filled ? entries_[i].date : "");
        if (row.watch) row.watch->node()->SetActive(filled && hasRun && onWatchRun && hasRun(entries_[i].score));
    }
    if (txt_empty) txt_empty->node()->SetActive(entries_.empty());
    if (btn_watchBest) btn_watchBest->node()->SetActive(hasBestRun && onWatchBest && hasBestRun());
}

}  // namespace Vantrel
