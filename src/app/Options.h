// The command line of the game and of its headless runner, and the input script format.
// Parsing never touches the preferences: a bad option or script line stops the program
// before anything is written.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"

namespace Vantrel::app {

enum class AutoplayMode { None, Perfect, Plain, Lose, LoseAt };
// What a rewarded video does when shown (--ads).
enum class AdsOutcome { Reward, Close, Unavailable };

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
    bool seedGiven = false;  // --seed was on the command line
    std::optional<vt::LocalDateTime> now;
    int fps = 60;
    int screenW = 1080, screenH = 1920;
    std::optional<std::string> script;  // "-" is standard input
    AutoplayMode autoplay = AutoplayMode::None;
    int loseAt = 0;
    bool autostart = false;
    std::optional<std::string> until;
    std::optional<int> levels;
    double duration = 600;
    std::optional<std::string> trace;
    struct Shot {
        double t;
        std::string file;
    };
    std::vector<Shot> screenshots;
    AdsOutcome ads = AdsOutcome::Reward;
    bool continueOffer = false;  // --continue: the bot presses continue instead of skip
    bool signedOut = false;      // --signed-out: the leaderboard sign-in fails
    bool help = false;
    std::optional<std::string> replay;  // --replay: play this replay instead of a session
    std::optional<std::string> record;  // --record: write the replay of the first run here
    std::optional<std::string> scores;  // --scores: the score server's address (none: nothing is sent)
};

// The world board's files beside the preferences: the player's account and ticket, and the
// runs waiting to be posted.
inline constexpr const char* kWorldAccountFile = "world.json";
inline constexpr const char* kWorldQueueFile = "world-queue.jsonl";

// The largest --screen in either direction: a frame of 8192 x 8192 is 256 MB already.
inline constexpr int kMaxScreenSide = 8192;
// Script pointer coordinates beyond this many screen pixels from the origin are refused.
inline constexpr double kMaxScriptCoordinate = 100000;

// Returns the options, or sets `error` to one line naming the bad option. Strict: an unknown
// option, one given twice (only --screenshot repeats), a missing value (or one that starts
// with "--", the next option), and a number that is not plain decimal digits are errors.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);
std::string Usage();

// Fails with one line naming the option when an output (--trace, a --screenshot file) is a
// file the game keeps beside its preferences (the preferences themselves, the leaderboard,
// their locks, the analytics log): the same file by device and inode when both exist, else
// the same path once links and ".." are resolved. Opens nothing: call it before any output
// is opened for writing.
bool CheckOutputPaths(const Options& options, std::string* error);

// A seed from the clock: each call a different one.
uint64_t ClockSeed();
// The seed a front end plays: --seed's when given; otherwise the headless runner keeps its
// fixed default, so its traces repeat, and the desktop window takes the clock's, so each
// launch plays a stack of its own.
uint64_t SeedToPlay(const Options& o);

// Parses a whole script (JSON lines sorted by t); `error` names the bad line.
std::optional<std::vector<ScriptEvent>> ParseScript(const std::string& text, std::string* error);

}  // namespace Vantrel::app
