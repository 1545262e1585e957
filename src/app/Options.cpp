#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "app/FlatJson.h"

namespace Vantrel::app {

namespace {

bool ToInt(const std::string& s, long long lo, long long hi, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

bool ToDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string Usage() {
    return "usage: vantrel [--headless] [--prefs FILE] [--seed N] [--now YYYY-MM-DDTHH:MM:SS] [--fps N]\n"
           "               [--screen WxH] [--script FILE|-] [--autoplay perfect|plain|lose|lose-at=N|none]\n"
           "               [--autostart] [--until EV] [--levels N] [--duration S] [--trace FILE]\n"
           "               [--screenshot T:FILE]... [--ads reward|close|unavailable] [--continue]\n"
           "               [--signed-out]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    Options o;
    auto fail = [&](const std::string& why) -> std::optional<Options> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") { o.headless = true; continue; }
        if (a == "--autostart") { o.autostart = true; continue; }
        if (a == "--continue") { o.continueOffer = true; continue; }
        if (a == "--signed-out") { o.signedOut = true; continue; }
        if (a == "--help" || a == "-h") { o.help = true; continue; }
        bool takesValue = a == "--prefs" || a == "--seed" || a == "--now" || a == "--fps" || a == "--screen" ||
                          a == "--script" || a == "--autoplay" || a == "--until" || a == "--levels" ||
                          a == "--duration" || a == "--trace" || a == "--screenshot" || a == "--ads";
        if (!takesValue) return fail("unknown option '" + a + "'");
        if (!value(v)) return fail("option " + a + " needs a value");
        if (a == "--prefs") {
            if (v.empty()) return fail("option --prefs needs a file name");
            o.prefs = v;
        } else if (a == "--seed") {
            unsigned long long s = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size()) return fail("option --seed: '" + v + "' is not a whole number");
            o.seed = s;
        } else if (a == "--now") {
            o.now = vt::ParseIso(v);
            if (!o.now) return fail("option --now: '" + v + "' is not a date and time YYYY-MM-DDTHH:MM:SS");
        } else if (a == "--fps") {
            if (!ToInt(v, 1, 1000, n)) return fail("option --fps: '" + v + "' is not a whole number from 1 to 1000");
            o.fps = int(n);
        } else if (a == "--screen") {
            size_t xpos = v.find('x');
            long long w = 0, h = 0;
            if (xpos == std::string::npos || !ToInt(v.substr(0, xpos), 16, 16384, w) ||
                !ToInt(v.substr(xpos + 1), 16, 16384, h))
                return fail("option --screen: '" + v + "' is not WIDTHxHEIGHT in pixels");
            o.screenW = int(w);
            o.screenH = int(h);
        } else if (a == "--script") {
            o.script = v;
        } else if (a == "--autoplay") {
            if (v == "perfect") o.autoplay = AutoplayMode::Perfect;
            else if (v == "plain") o.autoplay = AutoplayMode::Plain;
            else if (v == "lose") o.autoplay = AutoplayMode::Lose;
            else if (v == "none") o.autoplay = AutoplayMode::None;
            else if (v.rfind("lose-at=", 0) == 0 && ToInt(v.substr(8), 0, 1000000, n)) {
                o.autoplay = AutoplayMode::LoseAt;
                o.loseAt = int(n);
            } else {
                return fail("option --autoplay: '" + v + "' is not perfect, plain, lose, lose-at=N or none");
            }
        } else if (a == "--ads") {
            if (v == "reward") o.ads = AdsMode::Reward;
            else if (v == "close") o.ads = AdsMode::Close;
            else if (v == "unavailable") o.ads = AdsMode::Unavailable;
            else return fail("option --ads: '" + v + "' is not reward, close or unavailable");
        } else if (a == "--until") {
            if (v.empty()) return fail("option --until needs an event name");
            o.until = v;
        } else if (a == "--levels") {
            if (!ToInt(v, 1, 100000, n)) return fail("option --levels: '" + v + "' is not a whole number of at least 1");
            o.levels = int(n);
        } else if (a == "--duration") {
            double d = 0;
            if (!ToDouble(v, d) || d <= 0) return fail("option --duration: '" + v + "' is not a positive number of seconds");
            o.duration = d;
        } else if (a == "--trace") {
            if (v.empty()) return fail("option --trace needs a file name");
            o.trace = v;
        } else if (a == "--screenshot") {
            size_t colon = v.find(':');
            double t = 0;
            if (colon == std::string::npos || !ToDouble(v.substr(0, colon), t) || t < 0 || colon + 1 >= v.size())
                return fail("option --screenshot: '" + v + "' is not SECONDS:FILE");
            o.screenshots.push_back({t, v.substr(colon + 1)});
        }
    }
    return o;
}

std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    double lastT = -1;
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ScriptEvent>> {
        if (error) *error = "script line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string why;
        auto obj = ParseFlatObject(line, &why);
        if (!obj) return fail(why);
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
        if (e.t < lastT) return fail("\"t\" goes back in time (lines must be sorted by t)");
        lastT = e.t;
        size_t keys = obj->size() - 1;
        if (obj->count("pointer")) {
            e.kind = ScriptEvent::Kind::Pointer;
            if (!str("pointer", e.pointer) || (e.pointer != "down" && e.pointer != "move" && e.pointer != "up"))
                return fail("\"pointer\" must be \"down\", \"move\" or \"up\"");
            if (!num("x", e.x) || !num("y", e.y)) return fail("a pointer line needs numbers \"x\" and \"y\"");
            if (keys != 3) return fail("unexpected members in a pointer line");
        } else if (obj->count("focus")) {
            e.kind = ScriptEvent::Kind::Focus;
            if (!boolean("focus", e.flag) || keys != 1) return fail("\"focus\" must be true or false, alone");
        } else if (obj->count("key")) {
            e.kind = ScriptEvent::Kind::Key;
            if (!str("key", e.text) || e.text.size() != 1 || !std::isalpha((unsigned char)e.text[0]) || keys != 1)
                return fail("\"key\" must be a single letter, alone");
        } else if (obj->count("quit")) {
            e.kind = ScriptEvent::Kind::Quit;
            bool q = false;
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
            e.days = int(d);
        } else {
            return fail("no known action (pointer, focus, key, quit, press, toggle, advance_days)");
        }
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace Vantrel::app
