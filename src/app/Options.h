// The command line of the game and of its headless runner, and the input script format.
// Parsing never touches the preferences: a bad option or script line stops the program
// before anything is written.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace Vantrel::app {

enum class AutoplayMode { None, Perfect, Plain, Lose, LoseAt };
// What each rewarded video the game shows does (the house network's stand-in viewer).
enum class AdsMode { Reward, Close, Unavailable };

struct ScriptEvent {
    enum class Kind { Pointer, Focus, Key, Quit, Press, Toggle, AdvanceDays } kind;
    double t = 0;
    std::string pointer;  // "down", "move", "up"
    double x = 0, y = 0;
    bool flag = false;    // focus value
    std::string text;     // key, button or toggle name
    int days = 0;         // advance_days: the wall clock moves on by this many days
    int line = 0;
};

struct Options {
    bool headless = false;
    std::optional<std::string> prefs;
    uint64_t seed = 1;
    std::optional<vt::LocalDateTime> now;
    int fps = 60;
    int screenW = 1080, screenH = 1920;
    std::optional<std::string> script;  // "-" is standard input
    AutoplayMode autoplay = AutoplayMode::None;
    int loseAt = 0;
    bool autostart = false;
    AdsMode ads = AdsMode::Reward;
    bool continueOffer = false;  // the bot presses continue instead of skip
    bool signedOut = false;      // the leaderboard sign-in fails
    std::optional<std::string> until;
    std::optional<int> levels;
    double duration = 600;
    std::optional<std::string> trace;
    struct Shot {
        double t;
        std::string file;
    };
    std::vector<Shot> screenshots;
    bool help = false;
};

// Returns the options, or sets `error` to one line naming the bad option.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string Usage();

// Parses a whole script (JSON lines sorted by t); `error` names the bad line.
std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string* error);

}  // namespace Vantrel::app
