// What ties the world board to a front end's sessions (the desktop window, the headless
// runner and the browser share it). A run can be posted only if it is the first run of a
// session whose gameplay stream was seeded from a fresh ticket, so:
//   - Prepare, before a player's session is built, seeds it from the ticket in hand for its
//     stored level, if there is one (at launch that is a ticket kept from an earlier launch);
//   - once a run has ended, the moment the player goes on (back at the start menu, or into
//     the next level) with a fresh ticket in hand, AfterFrame asks the front end to close the
//     session and open the next one, which Prepare seeds: the stack is made anew at that
//     moment anyway. Without a ticket play simply goes on in the same session, unposted.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/GameSession.h"
#include "game/services/WorldBoard.h"
#include "platform/core/Function.h"
#include "platform/services/Http.h"
#include "platform/storage/Prefs.h"

namespace Vantrel {
class WorldRankLabel;
}

namespace Vantrel::app {

class ReplayRecorder;
struct RunRecord;

class WorldLink {
public:
    WorldLink(std::unique_ptr<vt::IHttp> http, vt::Prefs account, WorldBoard::QueueStore queue,
              vt::Function<int64_t()> nowMs);
    ~WorldLink();

    // The desktop's and the runner's: the server --scores names, the account (world.json) and
    // the queue (world-queue.jsonl) beside the preferences file. Null without --scores.
    static std::unique_ptr<WorldLink> ForOptions(const Options& options, std::string* error);

    WorldBoard& Board() { return board_; }
    // Whether the front end can play a downloaded run (TakeWatch); without, the world tab
    // offers none to watch.
    bool canWatch = true;

    // Before the player's session is built and before its recorder is made: seeds it from the
    // ticket in hand, and Attach.
    void Prepare(GameSession& session);
    // Hands the session's screens the board (the tabs, the name screen, the game-over rank).
    void Attach(GameSession& session);
    // The session's recorder saw a run end.
    void RunEnded(const ReplayRecorder& recorder, const RunRecord& run);
    // After each frame of the player's session. True when the front end should close it and
    // open the next (between frames); `autostart` is set when the player was already on their
    // way into the next run, so the next session presses play for them.
    // `recorder` is the session's: a loss is posted as soon as no continue can follow it.
    bool AfterFrame(GameSession& session, ReplayRecorder* recorder, bool* autostart);
    // While a run is being watched: answers still come in.
    void Tick() { board_.Update(level_); }
    // After the last frame (the runner's end): the answers still on their way, for at most
    // `seconds`. No frame waits for this; it only keeps a finished run's post from being cut off.
    void Settle(double seconds);
    // A world run downloaded to be watched, once.
    std::optional<std::string> TakeWatch();
    // Whether the current session started from a ticket (its first run will be posted).
    bool SessionPostable() const { return ticket_.has_value() && !firstRunOver_; }

private:
    std::unique_ptr<vt::IHttp> http_;
    vt::Prefs account_;
    WorldBoard board_;
    std::optional<WorldBoard::Ticket> ticket_;
    bool firstRunOver_ = false;
    bool awaitingGoOn_ = false;
    int level_ = 1;
    WorldRankLabel* rankLabel_ = nullptr;
    std::optional<std::string> watch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Milliseconds since the Unix epoch on the system clock.
int64_t WallClockMs();

}  // namespace Vantrel::app
