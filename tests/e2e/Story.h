// A run's trace read as what the player saw and did: one short token per line that matters to
// the screens ("+game_over", "-hud", "press btn_play", "press btn_next miss", "txt_score=60",
// "ad show", "url https://...", and plain entry-point names such as "GameManager.ContinueGame"),
// each with its time, so that screen flows can be checked as ordered lists.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/Runner.h"

namespace e2e {

struct Story {
    std::vector<std::string> tok;
    std::vector<double> t;

    explicit Story(const Run& r) {
        for (const JsonObject& o : r.trace) {
            const std::string ev = std::get<std::string>(o.at("ev"));
            auto str = [&](const char* k) { return std::get<std::string>(o.at(k)); };
            std::string token;
            if (ev == "screen") token = (str("state") == "appear" ? "+" : "-") + str("name");
            else if (ev == "press") token = "press " + str("name") + (Flag(o, "hit") ? "" : " miss");
            else if (ev == "text") token = str("field") + "=" + str("text");
            else if (ev == "ad") token = "ad " + str("step");
            else if (ev == "url") token = "url " + str("url");
            else if (ev == "sound" || ev == "Background.Move" || ev == "ExplosionManager.Explode") continue;
            else token = ev;
            tok.push_back(std::move(token));
            t.push_back(Num(o, "t"));
        }
    }

    // Index of the first `token` at or after `from`, if any.
    std::optional<size_t> Find(const std::string& token, size_t from = 0) const {
        auto it = std::find(tok.begin() + std::min(from, tok.size()), tok.end(), token);
        if (it == tok.end()) return std::nullopt;
        return size_t(it - tok.begin());
    }
    double TimeOf(const std::string& token, size_t from = 0) const {
        auto i = Find(token, from);
        return i ? t[*i] : -1;
    }
    size_t Count(const std::string& token) const { return size_t(std::count(tok.begin(), tok.end(), token)); }
    // Tokens with index in [from, to).
    std::vector<std::string> Slice(size_t from, size_t to) const {
        to = std::min(to, tok.size());
        return from < to ? std::vector<std::string>(tok.begin() + from, tok.begin() + to) : std::vector<std::string>{};
    }
    std::string Text() const {
        std::string s;
        for (size_t i = 0; i < tok.size(); ++i) s += std::to_string(t[i]).substr(0, 6) + " " + tok[i] + "\n";
        return s;
    }
};

inline bool Contains(const std::vector<std::string>& v, const std::string& token) {
    return std::find(v.begin(), v.end(), token) != v.end();
}

// `want` appears in the story in this order (not necessarily adjacent). Returns the index of
// the last match, or fails the test naming the first token missing.
inline std::optional<size_t> ExpectInOrder(const Story& s, const std::vector<std::string>& want, size_t from = 0) {
    size_t at = from;
    std::optional<size_t> last;
    for (const std::string& w : want) {
        auto i = s.Find(w, at);
        if (!i) {
            ADD_FAILURE() << "missing, in order: \"" << w << "\" after index " << at << "\n" << s.Text();
            return std::nullopt;
        }
        last = i;
        at = *i + 1;
    }
    return last;
}

inline void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// A returning player, past the tutorial unless `tutorialPending`, at `level` with `highScore`.
inline void Returning(const fs::path& prefs, int level, int highScore, bool tutorialPending = false) {
    WriteFile(prefs, "{\"launched\":1,\"tutorialComplete\":" + std::string(tutorialPending ? "0" : "1") +
                         ",\"soundOn\":1,\"vibrateOn\":1,\"level\":" + std::to_string(level) +
                         ",\"highScore\":" + std::to_string(highScore) +
                         ",\"attempts\":0,\"menuColorIndex\":8,\"selectedOrnament\":-1}");
}

}  // namespace e2e
