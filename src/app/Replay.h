// Replays of the game's runs: what a replay's header holds for this game, recording the
// input of a session frame by frame, and playing a replay back without drawing. A replay
// starts where a session starts (the scene built from the stored values the header holds)
// and ends in the frame its run ended: lost (with no continue after it) or finished.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "platform/core/Event.h"
#include "platform/replay/ReplayFile.h"

namespace Vantrel::app {

// A hash of the simulation's state: the gameplay random stream, the clocks, the score and
// flags, the ball and every lane. Equal digests frame by frame mean the same run.
uint64_t SimulationDigest(const vt::World& world);
std::string DigestText(uint64_t digest);  // 16 hex digits

// What a replay may hold at most: frames and seconds beyond any run (a level lasts minutes;
// the bound leaves room for long pauses), and at most a second per step.
vt::replay::Limits ReplayLimits();

// A run that ended; the recorder that saw it turns it into its replay file on demand.
struct RunRecord {
    int score = 0;
    int level = 0;
    bool finished = false;
    vt::replay::Header header;
    vt::replay::Writer::Mark end;
};

// Records a session from its start. Make it after the session and before Build (it keeps
// the stored values as the scene is about to read them), call BeforeStep with each frame's
// step time just before the world steps and AfterStep right after.
class ReplayRecorder {
public:
    explicit ReplayRecorder(GameSession& session);
    ~ReplayRecorder();

    void BeforeStep(double dt);
    void AfterStep();
    // The session ends: a loss still waiting for a possible continue counts as the end.
    void Close();

    // Called once per run, as soon as it is known to be over.
    std::function<void(const RunRecord&)> onRunEnded;
    // The replay file of a run this recorder saw end.
    std::string Replay(const RunRecord& run) const { return writer_.Finish(run.header, run.end); }
    const vt::replay::Frame& LastFrame() const { return frame_; }

private:
    RunRecord Snapshot(bool finished);
    void Emit(RunRecord r);

    GameSession& session_;
    vt::replay::Header header_;
    vt::replay::Writer writer_;
    vt::replay::Frame frame_;
    int64_t advanced_ = 0;
    uint64_t lastDigest_ = 0;
    int rewards_ = 0, died_ = 0, completed_ = 0;
    bool wasInGame_ = false;
    std::optional<RunRecord> pendingLoss_;
    bool rewardSinceLoss_ = false;
    bool full_ = false;
    vt::Subscription onReward_, onDead_, onComplete_;
};

struct ReplayResult {
    bool consistent = false;
    std::string reason;  // why not, when not
    int score = 0, level = 0;
    uint64_t frames = 0;
    bool finished = false;
    uint64_t digest = 0;
    // Wall time of the two halves: reading and building the scene, and the frames themselves.
    double startupSeconds = 0, simulationSeconds = 0;
};

// A replay opened for playing: the options and stored values its session starts from, what
// its header says the run came to, and its frames.
struct ReplaySetup {
    Options options;
    vt::Prefs::Map prefs;
    vt::Random::State random{};
    int level = 0, score = 0;
    uint64_t frames = 0;
    std::string result, digest;
    std::optional<vt::replay::Reader> reader;
};
// Nullopt with `error` set when the file is not a replay this build can play (damaged,
// another simulation, beyond the limits, a header with missing or impossible values).
std::optional<ReplaySetup> OpenReplay(std::string bytes, std::string* error);
// Starts `setup`'s session: its stored values in memory only, its random state.
std::unique_ptr<GameSession> ReplaySession(const ReplaySetup& setup);
// Queues a recorded frame's input into `world` for its next step; returns the rewards the
// frame recorded (they are checked, not delivered: the game's own ads deliver them).
int QueueFrame(vt::World& world, const vt::replay::Frame& frame);
// The file at `path`, at most as long as a replay may be; empty with `error` set if unreadable.
std::string ReadReplayFile(const std::string& path, std::string& error);
// ReadReplayFile, then OpenReplay: nullopt with `error` set when either fails.
std::optional<ReplaySetup> OpenReplayFile(const std::string& path, std::string* error);

// Plays a replay through without drawing, touching nothing stored. Nullopt with `error` set
// when the file is not a replay this build can play (damaged, another simulation, beyond the
// limits); otherwise the result, consistent or not. `record`, when given, receives the
// replay of the playback itself; `perFrame`, when given, the digest after every frame.
std::optional<ReplayResult> PlayReplay(std::string bytes, std::string* error,
                                       std::optional<std::string>* record = nullptr,
                                       const std::function<void(uint64_t)>& perFrame = {});

// The best run so far (by score), kept as "best.replay" beside the preferences and replaced
// atomically, like them, whenever a run beats it.
class BestRun {
public:
    // Where the preferences saved in `prefs` keep it; none for a store in memory or one that
    // does not save (a second copy of the game).
    static std::optional<std::filesystem::path> PathBeside(const vt::Prefs& prefs);

    // Reads the kept run's score. A file that is not a replay is moved aside as
    // "best.replay.broken-<time>" with one line on `warnings`, and none is kept.
    BestRun(std::filesystem::path path, std::ostream& warnings);
    int Score() const { return score_; }  // -1 while none is kept
    // Keeps `replay` if `score` beats the kept run; false with one line on `warnings` when the
    // file could not be written (the kept one then stays as it was).
    bool Offer(int score, const std::string& replay);

private:
    std::filesystem::path path_;
    std::ostream& warnings_;
    int score_ = -1;
};

// The leaderboard's "watch best run" and the watched run's close button, as the front ends
// carry them out: the buttons only ask (they are pressed in the middle of a frame), and the
// front end, between frames, closes the player's session (what it stores is saved as it goes)
// and opens one playing the kept run, or closes that one and opens the player's again from
// what is stored: back at the start menu with the progress as it was.
struct WatchRequests {
    bool watch = false;
    bool close = false;
};
// A built session that plays `setup` under the REPLAY mark: touches reach only its close
// button, which (like a press of it) sets `requests.close`.
std::unique_ptr<GameSession> WatchSession(const ReplaySetup& setup, WatchRequests& requests);
// Shows the session's watch button while `best` is on disk; a press sets `requests.watch`.
void OfferWatchBest(GameSession& session, std::filesystem::path best, WatchRequests& requests);

// The headless runner's --replay: prints the result line, 0 when consistent, else 2.
int RunReplayHeadless(const Options& options);

}  // namespace Vantrel::app
