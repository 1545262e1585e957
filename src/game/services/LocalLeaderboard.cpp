/*
 * Keeps the best scores as a sorted list in memory and mirrors it to a Prefs store as one string
 * under one key. Awake has to come before the first report: it reads the stored list, while
 * ReportScore writes entries_ over whatever the store holds. ReportScore inserts in place and so
 * relies on entries_ being sorted, best first, and no longer than kKept. In the store's file the
 * same string becomes a JSON array; ParseStored and SerialiseStored translate between the two, and
 * the rule set by UseMergeRule joins the lists of two copies.
 */
#include "game/services/LocalLeaderboard.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/core/InsertionSort.h"
#include "platform/core/Json.h"
#include "platform/scene/World.h"
#include "game/screens/ScreenTrace.h"

namespace Vantrel {

namespace {
constexpr const char* kKey = "entries";

// Tests the shape only: "2026-1-05" fails on its length, while "2026-99-99" passes. The length
// test comes first and keeps the indexes below in range.
bool PlainDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    return true;
}
// Sorting comes before the cut, so that what falls off the end is the lowest scores.
void SortAndKeepBest(std::vector<LocalLeaderboard::Entry>& entries) {
    vt::InsertionSort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (entries.size() > LocalLeaderboard::kKept) entries.resize(LocalLeaderboard::kKept);
}

// Null both when the key is missing and when its value is not a string; Awake tells the two apart
// with HasKey. The pointer leads into the map and lives no longer than the value there.
const std::string* StoredText(const vt::Prefs::Map& m) {
    auto it = m.find(kKey);
    return it == m.end() ? nullptr : std::get_if<std::string>(&it->second);
}
}  // namespace

// For example, "420 2026-12-25;?;90 2026-01-02" gives two entries and counts one unreadable. Empty
// pieces between separators are passed over without being counted.
std::vector<LocalLeaderboard::Entry> LocalLeaderboard::Parse(const std::string& text, size_t* unreadable) {
    std::vector<Entry> out;
    if (unreadable) *unreadable = 0;
    // Entries are split by hand: a string stream would bring the locale machinery along.
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t cut = rest.find(';');
        const std::string_view item = rest.substr(0, cut);
        // The last piece needs its own case: npos + 1 is 0, so substr would hand back the same
        // text and the loop would never end.
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        size_t space = item.find(' ');
        if (space == std::string::npos) {
            if (unreadable && !item.empty()) ++*unreadable;
            continue;
        }
        Entry e;
        // The number has to reach exactly to the space: "42x" stops early and is refused below, as
        // is a score too large for 64 bits.
        auto [p, ec] = std::from_chars(item.data(), item.data() + space, e.score);
        e.date = std::string(item.substr(space + 1));
        // An entry that does not read back whole is left out rather than shown wrong.
        if (ec != std::errc() || p != item.data() + space || e.score < 0 || !PlainDate(e.date)) {
            if (unreadable) ++*unreadable;
            continue;
        }
        out.push_back(e);
    }
    // The order in the text is not relied on; callers get a sorted list of at most kKept entries
    // whatever was stored.
    SortAndKeepBest(out);
    return out;
}

std::string LocalLeaderboard::Serialise(const std::vector<Entry>& entries) {
    std::string s;
    SerialiseInto(s, entries);
    return s;
}

void LocalLeaderboard::SerialiseInto(std::string& out, const std::vector<Entry>& entries) {
    out.clear();
    for (const Entry& e : entries) {
        if (!out.empty()) out += ';';
        // The longest 64-bit number takes 20 characters with its sign, so to_chars cannot run out
        // of room. It writes no terminating zero, hence the length taken from the returned
        // pointer.
        char digits[24];
        out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, e.score).ptr - digits));
        out += ' ';
        out += e.date;
    }
}


namespace {

// One record of the array as an entry of the stored pairs; "?" (unreadable) for anything else.
std::string ReadRecord(vt::JsonReader& r) {
    // An empty result means that the JSON itself could not be read, and ParseStored then gives up
    // on the whole text. "?" has no space in it, so Parse later counts it as exactly one
    // unreadable entry.
    std::string score, date;
    bool whole = r.Peek() == '{';
    if (!whole) return r.Skip(8) ? "?" : "";
    const bool read = r.Object([&](std::string&& key) {
        std::string_view written;
        // The number is kept as written and not judged here: 4.5 passes through and is refused by
        // Parse, which stops at the point.
        if (key == "score" && r.Peek() != '"') return r.Number(written) && (score.assign(written), true);
        if (key == "date" && r.Peek() == '"') return r.String(date);
        // A score or date of the wrong type spoils this record only; reading goes on, so the
        // records after it are kept. Other keys are skipped without harm.
        if (key == "score" || key == "date") whole = false;
        return r.Skip(8);
    });
    if (!read) return "";
    // A date with the pairs' separator in it would read as more places than the record is.
    if (!whole || score.empty() || date.empty() || date.find(';') != std::string::npos) return "?";
    return score + ' ' + date;
}

// Rebuilds the string of pairs from the array and stores it under kKey. Scores and dates are not
// checked here, so that Awake can count the bad ones and set the file aside.
std::optional<vt::Prefs::Map> ParseStored(std::string_view text, std::string* error, vt::Prefs::ParseNotes* notes) {
    vt::JsonReader r(text);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") r.SetPos(3);
    r.SkipSpace();
    if (r.Peek() == '{') {
        // An earlier build's board: the same pairs, in a string of an object.
        auto old = vt::Prefs::Parse(text, error, notes);
        if (old && notes) notes->rewrite = true;
        return old;
    }
    auto fail = [&]() -> std::optional<vt::Prefs::Map> {
        if (error) *error = r.Error();
        return std::nullopt;
    };
    if (!r.Eat('[')) {
        r.Fail("expected '['");
        return fail();
    }
    std::string pairs;
    r.SkipSpace();
    if (!r.Eat(']')) {
        for (;;) {
            r.SkipSpace();
            const std::string entry = ReadRecord(r);
            if (entry.empty()) return fail();
            if (!pairs.empty()) pairs += ';';
            pairs += entry;
            r.SkipSpace();
            if (r.Eat(',')) continue;
            if (r.Eat(']')) break;
            r.Fail("expected ',' or ']'");
            return fail();
        }
    }
    r.SkipSpace();
    // Text after the closing bracket fails the whole read instead of being dropped quietly.
    if (!r.AtEnd()) {
        r.Fail("unexpected text after the list");
        return fail();
    }
    vt::Prefs::Map board;
    // An empty array leaves the key out altogether, so it reads as a board with nothing stored and
    // not as a damaged one.
    if (!pairs.empty()) board.emplace(kKey, std::move(pairs));
    return board;
}

void SerialiseStored(std::string& out, const vt::Prefs::Map& values) {
    out.clear();
    const std::string* pairs = StoredText(values);
    // Going through Parse means that the file gets only readable entries, sorted and cut to kKept,
    // even if the string in the store holds more.
    const std::vector<LocalLeaderboard::Entry> entries = LocalLeaderboard::Parse(pairs ? *pairs : std::string());
    if (entries.empty()) {
        out += "[]\n";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        out += "  {\"score\": " + std::to_string(entries[i].score) + ", \"date\": ";
        vt::AppendJsonString(out, entries[i].date);
        out += i + 1 < entries.size() ? "},\n" : "}\n";
    }
    out += "]\n";
}

}  // namespace

vt::Prefs::TextForm LocalLeaderboard::StoredForm() { return {ParseStored, SerialiseStored}; }

void LocalLeaderboard::UseMergeRule(vt::Prefs& store) {
    store.SetMergeRule([](const vt::Prefs::Map& stored, vt::Prefs::Map& mine) {
        const std::string* theirs = StoredText(stored);
        // With no list on the stored side there is nothing to join, and this copy's values stay as
        // they are.
        if (!theirs) return;
        const std::string* own = StoredText(mine);
        std::vector<Entry> all = Parse(own ? *own : std::string());
        // The score alone decides whether two entries are the same, and this copy's date wins.
        // Stored 900 and 500 joined with own 900 and 700 give 900, 700, 500.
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
            // Written only after KeepAside, because it replaces the string with the bad entries.
            // The next start then reads a whole list and does not report the same damage again.
            store->SetString(kKey, Serialise(entries_));
        }
    }
    // Room for a report: one more than the board keeps, each laid out at its longest.
    entries_.reserve(kKept + 1);
    // The longest entry takes 19 digits, a space, 10 characters of date and a separator, 31 in
    // all, so 32 each is enough. The extra place is for the moment in ReportScore when a new entry
    // is in and the last one is not yet dropped.
    text_.reserve((kKept + 1) * 32);
    if (store) store->ReserveText(kKey, text_.capacity());
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { Hide(); });
    if (btn_watchBest)
        btn_watchBest->onClick.Subscribe(this, [this] {
            Hide();
            if (onWatchBest) onWatchBest();
        });
    for (size_t i = 0; i < txt_rows.size(); ++i)
        if (vt::ui::Button* watch = txt_rows[i].watch)
            watch->onClick.Subscribe(this, [this, i] {
                // There may be more rows than entries, and the list may have changed since the
                // handler was set, so the place is looked up at the press.
                if (i >= entries_.size()) return;
                const int64_t score = entries_[i].score;
                Hide();
                if (onWatchRun) onWatchRun(score);
            });
    if (obj_panel) obj_panel->SetActive(false);
}

void LocalLeaderboard::SignIn(vt::Function<void(bool ok)> done) {
    signedIn_ = signInSucceeds;
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("call", "sign_in").Add("ok", signedIn_));
    // The answer comes at once: done runs before SignIn returns.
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
    // Placed among the kept ones in order (the list is sorted, best first), with no sort
    // and its buffer; a score below all ten of a full board takes no place.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.score < score; });
    // With 900, 700 and 500 kept, a report of 800 goes in before 700. On a full board the entry
    // pushed past the end is dropped, and a score below them all finds no position and is not
    // inserted.
    if (at != entries_.end() || entries_.size() < kKept) {
        entries_.insert(at, Entry{score, date});
        if (entries_.size() > kKept) entries_.pop_back();
    }
    if (!store) return;
    SerialiseInto(text_, entries_);
    store->SetString(kKey, text_);
}

void LocalLeaderboard::ShowLeaderboard() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("leaderboard").Add("call", "show"));
    if (!obj_panel || obj_panel->ActiveSelf()) return;
    // The rows are filled before the panel appears, so old texts never show. This is the one place
    // that fills them: a score reported while the screen is open shows at the next opening.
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
        // The order of the tests matters: hasRun is called only for a filled place and only once
        // it is known to be set. Without onWatchRun the button stays hidden, as it would have
        // nothing to do.
        if (row.watch) row.watch->node()->SetActive(filled && hasRun && onWatchRun && hasRun(entries_[i].score));
    }
    if (txt_empty) txt_empty->node()->SetActive(entries_.empty());
    if (btn_watchBest) btn_watchBest->node()->SetActive(hasBestRun && onWatchBest && hasBestRun());
}

}  // namespace Vantrel
