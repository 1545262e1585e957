/*
 * Keeps a leaderboard of the best scores on the device and shows it in a panel. Awake reads the
 * entries from one string in the store, ReportScore adds to them and writes the whole string back,
 * and ShowLeaderboard copies them into the text rows before the panel appears. The list stays
 * sorted from highest to lowest and is cut to kKept entries, which Fill relies on when it numbers
 * the places.
 */
#include "services/LocalLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/scene/World.h"
#include "ui/ScreenTrace.h"

namespace Vantrel {

namespace {
constexpr const char* kKey = "entries";

// Tests the shape only, four digits, two and two with hyphens between; whether such a month or day
// exists is not looked at.
bool PlainDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    return true;
}
}  // namespace

std::vector<LocalLeaderboard::Entry> LocalLeaderboard::Parse(const std::string& text) {
    std::vector<Entry> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        size_t space = item.find(' ');
        if (space == std::string::npos) continue;
        Entry e;
        // The number must end exactly at the space: "12x" stops early and is dropped, and a score
        // too large for the type is dropped through ec.
        auto [p, ec] = std::from_chars(item.data(), item.data() + space, e.score);
        e.date = item.substr(space + 1);
        // An entry that does not read back whole is left out rather than shown wrong.
        if (ec != std::errc() || p != item.data() + space || e.score < 0 || !PlainDate(e.date)) continue;
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    if (out.size() > kKept) out.resize(kKept);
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

void LocalLeaderboard::Awake() {
    if (store) entries_ = Parse(store->GetString(kKey));
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { Hide(); });
    // Closed directly and not through Hide, which would trace a screen closing that was never
    // opened.
    if (obj_panel) obj_panel->SetActive(false);
}

void LocalLeaderboard::SignIn(std::function<void(bool ok)> done) {
    signedIn_ = signInSucceeds;
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("call", "sign_in").Add("ok", signedIn_));
    // The callback runs before SignIn returns, when signedIn_ is already set.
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
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
    // On a full board a score below all the others was sorted to the end and is cut off again
    // here.
    if (entries_.size() > kKept) entries_.resize(kKept);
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
    // Rows beyond the entries are blanked so that no old text stays: with 3 entries and 5 rows,
    // the first three read 1. to 3. and the last two are empty. Entries beyond the rows are not
    // shown.
    for (size_t i = 0; i < txt_rows.size(); ++i) {
        const bool filled = i < entries_.size();
        const Row& row = txt_rows[i];
        if (row.place) row.place->SetText(filled ? std::to_string(i + 1) + "." : "");
        if (row.score) row.score->SetText(filled ? std::to_string(entries_[i].score) : "");
        if (row.date) row.date->SetText(filled ? entries_[i].date : "");
    }
    if (txt_empty) txt_empty->node()->SetActive(entries_.empty());
}

}  // namespace Vantrel
