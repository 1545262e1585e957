/*
 * Turns command-line words and script text into checked structures, and reports the first thing
 * wrong as a one-line reason. ParseOptions looks a word up in the kOptions table, takes a value
 * where the entry asks for one, lets the entry's function store it, then applies the rules that
 * involve several options. CheckOutputPaths compares trace and picture files with the files kept
 * beside the preferences; it writes nothing and has to run before such an output is opened.
 * ParseScript reads one JSON object per line into events in time order. A failed parse yields
 * nullopt, not a partly filled result.
 */
#include "app/Options.h"

#include "platform/services/Http.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "app/FlatJson.h"
#include "platform/posix/FileAnalytics.h"
#include "platform/storage/Prefs.h"

namespace Vantrel::app {

namespace {

// A whole number in plain decimal: digits only (no sign, no space, no leading zero, no 0x).
bool ToInt(const std::string& s, long long lo, long long hi, long long& out) {
    // "0" passes but "007" does not. The empty string has to be refused before s[0] is looked at.
    if (s.empty() || (s[0] == '0' && s.size() > 1)) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // from_chars reports an error when the digits do not fit a long long, so an overlong number is
    // refused instead of wrapping. A number outside lo..hi has already been written to out by
    // then, so callers may use out only after true.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

// A number of at least 0 in plain decimal: whole digits as above, then an optional fraction
// of one digit or more ("2", "0.5", "10.25"; not " 1", "1.", ".5", "1e3", "0x1", "inf").
bool ToDouble(const std::string& s, double& out) {
    // Without a dot, find gives npos and substr(0, npos) is the whole text, so "2" goes through
    // the same check as the "10" of "10.25". For ".5" the whole part is empty, which ToInt
    // refuses.
    size_t dot = s.find('.');
    std::string whole = s.substr(0, dot);
    long long ignored = 0;
    if (!ToInt(whole, 0, 1000000000000LL, ignored)) return false;
    if (dot != std::string::npos) {
        if (dot + 1 >= s.size()) return false;
        for (size_t i = dot + 1; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
    }
    // Checked as plain decimal above, so strtod reads exactly these characters (the game never
    // changes the C locale); from_chars for doubles is missing from some standard libraries.
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// One command-line option: its name, whether a value follows it, whether it may be given more
// than once, and what it stores (an empty return, or the one-line reason the value is bad).
struct OptionSpec {
    // The name is also the key ParseOptions uses to notice repeats, so it must be unique in the
    // table.
    const char* name;
    bool takesValue;
    bool repeatable;
    // A plain function pointer: the table's lambdas capture nothing and reach the settings only
    // through `o`.
    std::string (*apply)(Options& o, const std::string& v);
    const char* alias = nullptr;
};

const OptionSpec kOptions[] = {
    {"--headless", false, false, [](Options& o, const std::string&) { o.headless = true; return std::string(); }},
    {"--autostart", false, false, [](Options& o, const std::string&) { o.autostart = true; return std::string(); }},
    {"--continue", false, false, [](Options& o, const std::string&) { o.continueOffer = true; return std::string(); }},
    {"--signed-out", false, false, [](Options& o, const std::string&) { o.signedOut = true; return std::string(); }},
    {"--help", false, false, [](Options& o, const std::string&) { o.help = true; return std::string(); }, "-h"},
    {"--prefs", true, false,
     [](Options& o, const std::string& v) {
         // The std::string around the literal is needed: the lambda's return type is deduced, and
         // a bare literal would not match the std::string() returned on success.
         if (v.empty()) return std::string("option --prefs needs a file name");
         o.prefs = v;
         return std::string();
     }},
    {"--seed", true, false,
     [](Options& o, const std::string& v) {
         unsigned long long s = 0;
         // A seed may use the full unsigned 64-bit range, more than ToInt's long long can hold, so
         // the same digit rules are repeated here. from_chars alone would let "007" through; it
         // still does the work of refusing a number above 18446744073709551615.
         bool digits = !v.empty() && !(v[0] == '0' && v.size() > 1) &&
                       v.find_first_not_of("0123456789") == std::string::npos;
         auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
         if (!digits || ec != std::errc() || p != v.data() + v.size())
             return "option --seed: '" + v + "' is not a whole number";
         o.seed = s;
         // Kept apart from the number itself, so SeedToPlay can tell a chosen seed from the
         // default even when the two are equal.
         o.seedGiven = true;
         return std::string();
     }},
    {"--now", true, false,
     [](Options& o, const std::string& v) {
         o.now = vt::ParseIso(v);
         if (!o.now) return "option --now: '" + v + "' is not a date and time YYYY-MM-DDTHH:MM:SS";
         return std::string();
     }},
    {"--fps", true, false,
     [](Options& o, const std::string& v) {
         long long n = 0;
         if (!ToInt(v, 1, 1000, n)) return "option --fps: '" + v + "' is not a whole number from 1 to 1000";
         o.fps = int(n);
         return std::string();
     }},
    {"--screen", true, false,
     [](Options& o, const std::string& v) {
         // The first 'x' splits the text: "1080x1920" gives "1080" and "1920". In "10x20x30" the
         // second 'x' lands in the height, where ToInt refuses it.
         size_t xpos = v.find('x');
         long long w = 0, h = 0;
         if (xpos == std::string::npos || !ToInt(v.substr(0, xpos), 16, kMaxScreenSide, w) ||
             !ToInt(v.substr(xpos + 1), 16, kMaxScreenSide, h))
             return "option --screen: '" + v + "' is not WIDTHxHEIGHT in pixels, each from 16 to " +
                    std::to_string(kMaxScreenSide);
         o.screenW = int(w);
         o.screenH = int(h);
         return std::string();
     }},
    {"--script", true, false,
     [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("option --script needs a file name (or - for standard input)");
         o.script = v;
         return std::string();
     }},
    {"--autoplay", true, false,
     [](Options& o, const std::string& v) {
         long long n = 0;
         // The words are compared whole, so "lose" cannot catch "lose-at=3". The prefix "lose-at="
         // is eight characters long, hence substr(8) is the "3". A bad number falls through to the
         // error, as an unknown word does.
         if (v == "perfect") o.autoplay = AutoplayMode::Perfect;
         else if (v == "plain") o.autoplay = AutoplayMode::Plain;
         else if (v == "lose") o.autoplay = AutoplayMode::Lose;
         else if (v == "none") o.autoplay = AutoplayMode::None;
         else if (v.rfind("lose-at=", 0) == 0 && ToInt(v.substr(8), 0, 1000000, n)) {
             o.autoplay = AutoplayMode::LoseAt;
             o.loseAt = int(n);
         } else {
             return "option --autoplay: '" + v + "' is not perfect, plain, lose, lose-at=N or none";
         }
         return std::string();
     }},
    {"--ads", true, false,
     [](Options& o, const std::string& v) {
         if (v == "reward") o.ads = AdsOutcome::Reward;
         else if (v == "close") o.ads = AdsOutcome::Close;
         else if (v == "unavailable") o.ads = AdsOutcome::Unavailable;
         else return "option --ads: '" + v + "' is not reward, close or unavailable";
         return std::string();
     }},
    {"--until", true, false,
     [](Options& o, const std::string& v) {
         // Any non-empty name is accepted. The headless run compares it with the names of the
         // events it traces, so a name that never occurs leaves the run to end by its other
         // limits.
         if (v.empty()) return std::string("option --until needs an event name");
         o.until = v;
         return std::string();
     }},
    {"--levels", true, false,
     [](Options& o, const std::string& v) {
         long long n = 0;
         if (!ToInt(v, 1, 100000, n)) return "option --levels: '" + v + "' is not a whole number from 1 to 100000";
         o.levels = int(n);
         return std::string();
     }},
    {"--duration", true, false,
     [](Options& o, const std::string& v) {
         double d = 0;
         if (!ToDouble(v, d) || d <= 0) return "option --duration: '" + v + "' is not a positive number of seconds";
         o.duration = d;
         return std::string();
     }},
    {"--trace", true, false,
     [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("option --trace needs a file name");
         o.trace = v;
         return std::string();
     }},
    {"--replay", true, false,
     [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("option --replay needs a file name");
         o.replay = v;
         return std::string();
     }},
    {"--record", true, false,
     [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("option --record needs a file name");
         o.record = v;
         return std::string();
     }},
    {"--scores", true, false,
     [](Options& o, const std::string& v) {
         // The parsed base serves only as the check; what gets stored is the text as given.
         vt::HttpBase base;
         std::string why;
         if (!vt::ParseHttpBase(v, base, &why)) return "option --scores: " + why;
         o.scores = v;
         return std::string();
     }},
    {"--screenshot", true, true,
     [](Options& o, const std::string& v) {
         // Only the first colon separates, so a file name may hold more of them: "1.5:a:b.png"
         // means 1.5 seconds and the file "a:b.png". A colon at the very end leaves no file name
         // and is refused.
         size_t colon = v.find(':');
         double t = 0;
         if (colon == std::string::npos || !ToDouble(v.substr(0, colon), t) || colon + 1 >= v.size())
             return "option --screenshot: '" + v + "' is not SECONDS:FILE";
         o.screenshots.push_back({t, v.substr(colon + 1)});
         return std::string();
     }},
};

// The pointer leads into the static table, so it stays valid for the whole run. An alias returns
// the same entry as the full name, which is why "-h" after "--help" counts as given twice.
const OptionSpec* FindOption(const std::string& a) {
    for (const OptionSpec& spec : kOptions)
        if (a == spec.name || (spec.alias && a == spec.alias)) return &spec;
    return nullptr;
}

}  // namespace

uint64_t ClockSeed() {
    // The wall clock differs between launches, the steady clock's nanoseconds between calls.
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    // The shift lifts the fast-changing low bits of the steady clock above the low bits of the
    // wall clock, so the two do not simply blend in the same places. The conversion to unsigned
    // comes first, so bits pushed out at the top are dropped without signed overflow.
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(wall).count()) ^
           (uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count()) << 20);
}

// The condition is (seedGiven || headless). A headless run without --seed therefore plays the
// default seed and stays repeatable, while a run with a window gets a new one from the clock.
uint64_t SeedToPlay(const Options& o) { return o.seedGiven || o.headless ? o.seed : ClockSeed(); }

// This text is written by hand and not built from kOptions, so a new table entry has to be added
// here as well.
std::string Usage() {
    return "usage: vantrel [--headless] [--prefs FILE] [--seed N] [--now YYYY-MM-DDTHH:MM:SS] [--fps N]\n"
           "               [--screen WxH] [--script FILE|-] [--autoplay perfect|plain|lose|lose-at=N|none]\n"
           "               [--autostart] [--until EV] [--levels N] [--duration S] [--trace FILE]\n"
           "               [--screenshot T:FILE]... [--ads reward|close|unavailable] [--continue]\n"
           "               [--signed-out] [--record FILE] [--scores URL]\n"
           "       vantrel [--headless] --replay FILE [--record FILE (headless)]\n";
}

// Parses the words in `args`, which must not include the program's name, since an unknown word is
// an error. `error` may be null, and is left alone on success.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    Options o;
    auto fail = [&](const std::string& why) -> std::optional<Options> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionSpec* spec = FindOption(a);
        if (!spec) return fail("unknown option '" + a + "'");
        // insert reports false when the name is already in the set. Repeatable options skip the
        // insert altogether, so they never appear in `seen`.
        if (!spec->repeatable && !seen.insert(spec->name).second) return fail("option " + a + " is given twice");
        std::string v;
        if (spec->takesValue) {
            // The next option is never a value: a forgotten value must not swallow it.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return fail("option " + a + " needs a value");
            // Moving i past the value keeps the loop from reading it as an option. The test above
            // looks for two dashes, so a lone "-" gets through, as --script needs for standard
            // input.
            v = args[++i];
        }
        std::string why = spec->apply(o, v);
        if (!why.empty()) return fail(why);
    }
    // A picture after the runner's last frame could never be taken: say so before it starts.
    if (o.headless)
        for (const Options::Shot& shot : o.screenshots)
            if (shot.t > o.duration) {
                // Times as a stream shows them (%g); no string stream, which would bring the
                // locale machinery into every program that parses options, the browser's too.
                char times[64];
                // This waits until all words are read, because --duration may follow --screenshot.
                // A picture at 12 with a duration of 10 gives "12 s is after the run's end at 10
                // s". %g keeps six significant digits, so two numbers and the words fit into 64
                // bytes.
                std::snprintf(times, sizeof times, "%g s is after the run's end at %g s", shot.t, o.duration);
                return fail("option --screenshot: '" + shot.file + "' at " + times + " (--duration)");
            }
    // Being named is enough: --fps is refused here even when its value equals the default. `seen`
    // is sorted, so the option reported is the first by name, not the first on the command line.
    if (o.replay) {
        // A replay holds everything its run depends on: nothing may change it.
        for (const std::string& name : seen)
            if (name != "--headless" && name != "--replay" && name != "--record" && name != "--screenshot")
                return fail("option " + name + " does not go with --replay");
        if (!o.headless && o.record) return fail("option --record goes with --replay only headless");
    }
    return o;
}

namespace {

// When both files exist, device and inode decide, so links and different spellings of one file are
// recognised.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Reached when at least one of the two cannot be looked up, as with an output not yet created.
    // weakly_canonical resolves the part of a path that exists and tidies the rest, so "t.json"
    // and "./t.json" compare equal.
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
}

}  // namespace

bool CheckOutputPaths(const Options& o, std::string* error) {
    const std::filesystem::path given = o.prefs ? std::filesystem::path(*o.prefs) : vt::Prefs::DefaultPath();
    std::error_code ec;
    // The stores follow a link at the preferences' name and keep their files beside its target.
    std::filesystem::path prefs = std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec), ec);
    if (ec) prefs = given;
    // Takes the path by value, so the caller's stays unchanged. += extends the last name, "p.json"
    // to "p.json.lock", where / would have made it a file inside a folder.
    auto plus = [](std::filesystem::path p, const char* suffix) { return p += suffix; };
    const std::filesystem::path board = prefs.parent_path() / "leaderboard.json";
    const std::pair<std::filesystem::path, const char*> kept[] = {
        {prefs, "the preferences file"},
        {plus(prefs, ".lock"), "the preferences' lock"},
        {board, "the leaderboard"},
        {plus(board, ".lock"), "the leaderboard's lock"},
        {vt::posix::FileAnalytics::BesidePrefs(prefs), "the analytics log"},
        {prefs.parent_path() / kWorldAccountFile, "the world board's account"},
        {plus(prefs.parent_path() / kWorldAccountFile, ".lock"), "the world board's lock"},
        {prefs.parent_path() / kWorldQueueFile, "the world board's queue"},
    };
    auto check = [&](const std::string& option, const std::string& file) {
        for (const auto& [path, what] : kept)
            if (SameFile(file, path)) {
                if (error) *error = "option " + option + ": '" + file + "' is " + what + "; choose another file";
                return false;
            }
        return true;
    };
    if (o.trace && !check("--trace", *o.trace)) return false;
    for (const Options::Shot& shot : o.screenshots)
        if (!check("--screenshot", shot.file)) return false;
    return true;
}

// One bad line voids the whole script, and the message carries its number. A text with no events
// is valid and gives an empty list, which differs from nullopt.
std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Below any permitted time, so the first event passes the order check even at t = 0.
    double lastT = -1;
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptEvent>> {
        if (error) *error = "script line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number matches what an editor shows.
        ++number;
        // getline removes only the '\n'; a file with Windows line ends would otherwise keep a '\r'
        // after its closing brace.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string why;
        auto obj = ParseFlatObject(line, &why);
        if (!obj) return fail(why);
        // This and the two lookups below answer false both for a missing member and for one of
        // another type, and then leave `out` as it was.
        auto num = [&](const char* k, double& out) {
            auto it = obj->find(k);
            if (it == obj->end() || !std::holds_alternative<double>(it->second)) return false;
            out = std::get<double>(it->second);
            return true;
        };
        auto str = [&](const char* k, std::string& out) {
            auto it = obj->find(k);
            if (it == obj->end() || !std::holds_alternative<std::string>(it->second)) return false;
            out = std::get<std::string>(it->second);
            return true;
        };
        auto boolean = [&](const char* k, bool& out) {
            auto it = obj->find(k);
            if (it == obj->end() || !std::holds_alternative<bool>(it->second)) return false;
            out = std::get<bool>(it->second);
            return true;
        };
        ScriptEvent e{};
        e.line = number;
        if (!num("t", e.t) || e.t < 0) return fail("needs \"t\", a number of seconds of at least 0");
        // Equal times are allowed: 1, 1, 2 passes, 1, 0.5 fails. The headless loop relies on the
        // order, as it stops at the first event later than the current frame.
        if (e.t < lastT) return fail("\"t\" goes back in time (lines must be sorted by t)");
        lastT = e.t;
        // Counts the members besides "t", which is known to be present by now.
        // {"t":1,"pointer":"down","x":5,"y":6} gives 3. Comparing this count below turns away
        // misspelt extras and lines that hold two actions.
        size_t keys = obj->size() - 1;
        if (obj->count("pointer")) {
            e.kind = ScriptEvent::Kind::Pointer;
            if (!str("pointer", e.pointer) || (e.pointer != "down" && e.pointer != "move" && e.pointer != "up"))
                return fail("\"pointer\" must be \"down\", \"move\" or \"up\"");
            if (!num("x", e.x) || !num("y", e.y)) return fail("a pointer line needs numbers \"x\" and \"y\"");
            if (std::fabs(e.x) > kMaxScriptCoordinate || std::fabs(e.y) > kMaxScriptCoordinate)
                return fail("\"x\" and \"y\" must be screen pixels within +-100000");
            if (keys != 3) return fail("unexpected members in a pointer line");
        } else if (obj->count("focus")) {
            e.kind = ScriptEvent::Kind::Focus;
            if (!boolean("focus", e.flag) || keys != 1) return fail("\"focus\" must be true or false, alone");
        } else if (obj->count("key")) {
            e.kind = ScriptEvent::Kind::Key;
            // isalpha needs the cast, as a negative char would be undefined behaviour. The size
            // counts bytes, so an accented letter in UTF-8 is too long. The headless loop reads
            // text[0] without a check of its own.
            if (!str("key", e.text) || e.text.size() != 1 || !std::isalpha((unsigned char)e.text[0]) || keys != 1)
                return fail("\"key\" must be a single letter, alone");
        } else if (obj->count("quit")) {
            e.kind = ScriptEvent::Kind::Quit;
            bool q = false;
            // A false "quit" is refused too, so a line of this kind always means the end of the
            // run.
            if (!boolean("quit", q) || !q || keys != 1) return fail("\"quit\" must be true, alone");
        } else if (obj->count("press")) {
            e.kind = ScriptEvent::Kind::Press;
            if (!str("press", e.text) || e.text.empty() || keys != 1) return fail("\"press\" must name a button, alone");
        } else if (obj->count("toggle")) {
            e.kind = ScriptEvent::Kind::Toggle;
            if (!str("toggle", e.text) || e.text.empty() || keys != 1) return fail("\"toggle\" must name a toggle, alone");
        } else if (obj->count("advance_days")) {
            e.kind = ScriptEvent::Kind::AdvanceDays;
            double d = 0;
            // Up to a century per line: far enough for any day-count goal, and the date stays valid.
            if (!num("advance_days", d) || d != std::floor(d) || d < 1 || d > 36500 || keys != 1)
                return fail("\"advance_days\" must be a whole number of days from 1 to 36500, alone");
            // Exact, because fractions such as 2.5 and numbers beyond 36500 were refused above.
            e.days = int(d);
        } else {
            return fail("no known action (pointer, focus, key, quit, press, toggle, advance_days)");
        }
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace Vantrel::app
