// Replays of the game's runs: what a replay's header holds for this game, recording the
// input of a session frame by frame, and playing a replay back without drawing. A replay
// starts where a session starts (the scene built from the stored values the header holds)
// and ends in the frame its run ended: lost (with no continue after it) or finished.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "platform/core/Event.h"
#include "platform/core/Function.h"
#include "platform/core/Lines.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/Shelf.h"

namespace Vantrel::app {

// A hash of the simulation's state: the gameplay random stream, the clocks, the score and
// flags, the ball and every lane. Equal digests frame by frame mean the same run.
uint64_t SimulationDigest(const vt::World& world);
std::string DigestText(uint64_t digest);  // 16 hex digits

// What a replay may hold at most: frames and seconds beyond any run (a level lasts minutes;
// the bound leaves room for long pauses), and at most a second per step.
vt::replay::Limits ReplayLimits();
// Tighter, from what a replay's header says: the runs in it (`ends`: every death and every
// finish, a death that was continued included) each as long as a life at the level they
// could have reached, plus a bound on the time spent beside them; never beyond the above.
vt::replay::Limits ReplayLimitsFor(int64_t level, int64_t ends);

// A run that ended; the recorder that saw it turns it into its replay file on demand.
struct RunRecord {
    int score = 0;
    int ends = 0;          // deaths and finishes up to and with this run's end
    uint64_t frames = 0;
    double seconds = 0;    // the steps up to its end, added up in order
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
    // The front end knows no continue can follow the loss any more (the game-over screen's
    // result shows): the run ends now instead of when the next one starts.
    void SettleLoss();
    bool LossPending() const { return pendingLoss_.has_value() && !rewardSinceLoss_; }

    // Called once per run, as soon as it is known to be over.
    vt::Function<void(const RunRecord&)> onRunEnded;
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
    int ends_ = 0;
    double seconds_ = 0;
    vt::Screen screen_;  // as the recording last had it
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
    // Playback was cut off by the caller's keepGoing before the run's end (not consistent).
    bool stopped = false;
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
    int64_t ends = 0;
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
// A watched run's next frame: its recorded input and step into `world`; false, with nothing
// done, once the recording has run out.
bool StepRecorded(vt::World& world, vt::replay::Reader& reader);
// The file at `path`, at most as long as a replay may be; empty with `error` set if unreadable.
std::string ReadReplayFile(const std::string& path, std::string& error);
// ReadReplayFile, then OpenReplay: nullopt with `error` set when either fails.
std::optional<ReplaySetup> OpenReplayFile(const std::string& path, std::string* error);

// Plays a replay through without drawing, touching nothing stored. Nullopt with `error` set
// when the file is not a replay this build can play (damaged, another simulation, beyond the
// limits); otherwise the result, consistent or not. `record`, when given, receives the
// replay of the playback itself; `perFrame`, when given, the digest after every frame.
// `keepGoing`, when given, is asked every 64 frames and stops the playback when it says no
// (a caller's bound on the time one replay may take to check).
std::optional<ReplayResult> PlayReplay(std::string bytes, std::string* error,
                                       std::optional<std::string>* record = nullptr,
                                       const vt::Function<void(uint64_t)>& perFrame = {},
                                       const vt::Function<bool()>& keepGoing = {});

// The best run so far (by score), kept as "best.replay" beside the preferences and replaced
// atomically, like them, whenever a run beats it.
class BestRun {
public:
    static constexpr const char* kName = "best.replay";
    // Where the preferences saved in `prefs` keep it; none for a store in memory or one that
    // does not save (a second copy of the game).
    static std::optional<std::filesystem::path> PathBeside(const vt::Prefs& prefs);

    // Reads the kept run's score. A file that is not a replay is moved aside as
    // "best.replay.broken-<time>" with one line on `warnings`, and none is kept.
    BestRun(std::filesystem::path path, vt::LineSink& warnings);
    // The same, kept as "best.replay" on `shelf` (which must outlive it).
    BestRun(vt::Shelf& shelf, vt::LineSink& warnings);
    int Score() const { return score_; }  // -1 while none is kept
    // Keeps `replay` if `score` beats the kept run; false with one line on `warnings` when the
    // file could not be written (the kept one then stays as it was).
    bool Offer(int score, const std::string& replay);

private:
    void Load();
    std::unique_ptr<vt::Shelf> own_;
    vt::Shelf* shelf_;
    std::string name_;
    vt::LineSink& warnings_;
    int score_ = -1;
};

// A replay for each place of the device's leaderboard, "run-<score>.replay" on the shelf
// beside the best run (a board's scores are distinct): kept when a run's score takes a place,
// removed once that score is no longer on the board. At most one more than the board's places.
class BoardRuns {
public:
    static std::string NameOf(int64_t score);
    // Kept runs that do not read as replays are moved aside, with one line each on `warnings`.
    BoardRuns(vt::Shelf& shelf, vt::LineSink& warnings);
    // A run ended with `score` (its replay made on demand); `board` holds the board's scores,
    // best first, and `places` how many it keeps. Keeps the run if it takes a place and none
    // is kept for its score, then removes every kept run whose score is not on the board
    // (but this one's, whose score the board may only take in a later frame). False with one
    // line on `warnings` when the run could not be written.
    bool Offer(int score, const vt::Function<std::string()>& replay, const std::vector<int64_t>& board, size_t places);
    bool Has(int64_t score) { return shelf_.Has(NameOf(score)); }
    std::vector<int64_t> Scores();

private:
    vt::Shelf& shelf_;
    vt::LineSink& warnings_;
};

// The runs a device keeps and the leaderboard's watch buttons, as every front end has them:
// the best run and the board's places on a shelf beside the preferences.
class KeptRuns {
public:
    KeptRuns(vt::Shelf& shelf, vt::LineSink& warnings) : shelf_(shelf), best_(shelf, warnings), board_(shelf, warnings) {}
    // A run the recorder saw end: kept as the best, and for its place on the session's board.
    void Keep(const RunRecord& run, const ReplayRecorder& recorder, GameSession& session);
    BestRun& Best() { return best_; }
    BoardRuns& Board() { return board_; }
    vt::Shelf& Shelf() { return shelf_; }

private:
    vt::Shelf& shelf_;
    BestRun best_;
    BoardRuns board_;
};

// The leaderboard's "watch best run" and the watched run's close button, as the front ends
// carry them out: the buttons only ask (they are pressed in the middle of a frame), and the
// front end, between frames, closes the player's session (what it stores is saved as it goes)
// and opens one playing the kept run, or closes that one and opens the player's again from
// what is stored: back at the start menu with the progress as it was.
struct WatchRequests {
    bool watch = false;
    bool close = false;
    // With `watch`: the kept run of the board's place with this score; without, the best run.
    std::optional<int64_t> score;
};
// A built session that plays `setup` under the REPLAY mark: touches reach only its close
// button, which (like a press of it) sets `requests.close`.
std::unique_ptr<GameSession> WatchSession(const ReplaySetup& setup, WatchRequests& requests);
// Shows the session's watch button while `best` is on disk; a press sets `requests.watch`.
void OfferWatchBest(GameSession& session, std::filesystem::path best, WatchRequests& requests);
// Shows the session's watch buttons for what `kept` holds: the best run's, and one on each
// board entry whose run is kept. A press sets `requests.watch` (and `requests.score`).
void OfferWatch(GameSession& session, KeptRuns& kept, WatchRequests& requests);
// The run a watch request asks for, read from `kept` and opened; nullopt with `error` set.
std::optional<ReplaySetup> OpenWatched(KeptRuns& kept, const WatchRequests& requests, std::string* error);

// The headless runner's --replay: prints the result line, 0 when consistent, else 2.
int RunReplayHeadless(const Options& options);

}  // namespace Vantrel::app
