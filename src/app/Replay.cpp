/*
 * Records a session's input frame by frame, plays such a recording back in a fresh session, and
 * keeps the replays of the best run and of the runs on the board. The recorder wraps a world step:
 * BeforeStep copies the queued input, AfterStep adds rewards and check values and decides whether
 * a run has ended. Playback bounds and opens the bytes, builds a session from the header, then
 * queues the recorded events and steps by the recorded dt, comparing digests on the way. Score,
 * level and the game's events are static, so recorder and playback share them outside the session.
 */
#include "app/Replay.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>

#include "SimulationId.h"
#include "game/content/ReplayMark.h"
#include "game/content/RunLength.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "platform/core/DateTime.h"
#include "platform/core/InsertionSort.h"
#include "platform/core/StandardStreams.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Prefs.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/services/LocalLeaderboard.h"
#include "game/services/Monetization_System.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"

namespace Vantrel::app {

namespace {

// A check value every this many frames: a playback that drifts is caught within half a
// second of play, at about 5 bytes a half second.
constexpr uint64_t kCheckEvery = 30;
// The longest session a replay may hold whatever its level: hours, but finite. A header's
// level and runs bound it much tighter (ReplayLimitsFor).
constexpr double kMaxReplaySeconds = 4 * 3600.0;
// Frames a second at most, over a replay's whole time (a fast display's refresh rate).
constexpr double kMaxFramesPerSecond = 480;
// 14400 seconds at 480 frames each give 6,912,000 frames.
constexpr uint64_t kMaxReplayFrames = uint64_t(kMaxReplaySeconds * kMaxFramesPerSecond);

// A running 64-bit hash: a byte is xored in, then the product wraps modulo 2 to the 64. Values are
// hashed as they lie in memory, so changing the type, width or order of what is added changes the
// digest, and it no longer matches those stored in replays.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void Bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
    }
    template <class T>
    void Add(T v) {
        Bytes(&v, sizeof v);
    }
    // The components go in one by one, so the hash covers just these three numbers.
    void Add(vt::Vec3 v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
};

}  // namespace

// Failure is told by `error`, not by the result: an empty file also returns an empty string.
// Running into the end of the file sets the stream's fail state but not bad(), so a short last
// chunk counts as success.
std::string ReadReplayFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read replay file '" + path + "': " + std::strerror(errno);
        return {};
    }
    // Never more than a replay can be: an endless source stops here.
    const size_t cap = ReplayLimits().maxFileBytes + 1;
    std::string bytes;
    char buf[65536];
    // The cap is tested between chunks, so the result can pass it by up to 65535 bytes. The one
    // byte added to the maximum keeps a file that is too long distinguishable from one of exactly
    // the largest size.
    while (in && bytes.size() < cap) {
        in.read(buf, sizeof buf);
        bytes.append(buf, size_t(in.gcount()));
    }
    if (in.bad()) error = "cannot read replay file '" + path + "'";
    return bytes;
}

namespace {

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first brings errors of buffered writes into the returned state; otherwise they
    // would arise in the destructor, after the result was decided.
    out.flush();
    return bool(out);
}

}  // namespace

// Condenses the state that playback has to reproduce. Recorder and PlayReplay both call it after a
// step, so the compared values belong to the same moment. An object that does not exist adds no
// bytes.
uint64_t SimulationDigest(const vt::World& world) {
    Digest d;
    for (uint64_t w : world.random.GetState().words) d.Add(w);
    d.Add(world.clock.time);
    d.Add(world.clock.realtimeSinceStartup);
    d.Add(world.clock.timeScale);
    d.Add(vt::ToEpochSeconds(world.Now()));  // what the game reads of the date
    d.Add(ScoreManager::score);
    d.Add(ScoreManager::highScore);
    d.Add(LevelManager::level);
    d.Add(LevelManager::finishScore);
    d.Add(AttemptManager::attempts);
    d.Add(GameManager::perfectCombo);
    // The four flags share one byte, in bits 0 to 3: in game during a tutorial, with the other two
    // clear, gives 1 | 8 = 9.
    d.Add(uint8_t(GameManager::inGame | GameManager::perfectMode << 1 | GameManager::perfectCrashing << 2 |
                  TutorialController::isTutorial << 3));
    d.Add(SkinsManager::selectedSkin);
    d.Add(SkinsManager::selectedOrnament);
    if (vt::Node* ball = PlayerManager::PlayerTransform()) d.Add(ball->Position());
    if (PlayerManager::instance) d.Add(PlayerManager::instance->AnimationSpeed());
    if (Controller::instance && Controller::instance->obj_drag) d.Add(Controller::instance->obj_drag->localPosition);
    // The positions are hashed in the order of Lanes(), so that order has to be the same in
    // recording and playback.
    if (LanesManager::instance)
        for (Lane* lane : LanesManager::instance->Lanes())
            if (lane && lane->node()) d.Add(lane->node()->Position());
    return d.h;
}

// Leading zeros keep the text at sixteen digits, so digests can be compared as strings: 255
// becomes 00000000000000ff. The seventeenth character is the terminator.
std::string DigestText(uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)digest);
    return text;
}

// The outer bounds, for use before a header is known. Coordinates and screen sides take the limits
// of scripts and --screen, so input those accept also fits a replay.
vt::replay::Limits ReplayLimits() {
    vt::replay::Limits l;
    l.maxFrames = kMaxReplayFrames;
    l.maxSeconds = kMaxReplaySeconds;
    l.maxStep = 1.0;  // the slowest fixed step the runner takes (--fps 1)
    l.maxCoordinate = float(kMaxScriptCoordinate);
    l.maxScreenSide = kMaxScreenSide;
    return l;
}

// Narrows the general limits to the time the runs could take and does not widen them; a level or
// count below 1 leaves them as they are. Level 5 with 3 ends reaches level 7 at most, so the bound
// is three times the longest run there plus the time outside runs. A bound of 1000 seconds would
// allow 480000 frames.
vt::replay::Limits ReplayLimitsFor(int64_t level, int64_t ends) {
    vt::replay::Limits l = ReplayLimits();
    if (level < 1 || ends < 1) return l;
    // Each run can finish its level at most, so the last can be at most `ends` levels higher.
    const int reach = int(std::min<int64_t>(level + ends - 1, LevelManager::kMaxLevel));
    const double seconds = double(ends) * content::LongestRunSeconds(reach) + content::kSecondsOutsideRuns;
    if (seconds < l.maxSeconds) {
        l.maxSeconds = seconds;
        l.maxFrames = uint64_t(seconds * kMaxFramesPerSecond);
    }
    return l;
}

// ---------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(GameSession& s) : session_(s) {
    // Construct the recorder before the session builds its scene: the random state, date and
    // stored values have to be the ones playback starts from, and building may already use them.
    const vt::World& w = s.world;
    header_.simulationId = kSimulationId;
    header_.Set("seed", int64_t(s.options.seed));
    const vt::Random::State rs = w.random.GetState();
    // The header holds signed integers, so a word with its top bit set is stored as a negative
    // number. OpenReplay casts it back to the same bits.
    for (int i = 0; i < 4; ++i) header_.Set("random" + std::to_string(i), int64_t(rs.words[i]));
    header_.Set("screen_w", int64_t(w.screen.width));
    header_.Set("screen_h", int64_t(w.screen.height));
    header_.Set("date", vt::FormatIso(w.Now()));
    header_.Set("ads", int64_t(s.options.ads));
    header_.Set("signed_out", int64_t(s.options.signedOut));
    // Every stored value, as the scene is about to read them: attempts, high score, tutorial,
    // skin, ornament, unlocks, challenge counters, the palette...
    header_.Set("prefs", vt::Prefs::Serialise(s.prefs.Values()));
    header_.Set("level", int64_t(1));  // the level the scene loads, set before the first frame
    advanced_ = w.calendar.Advanced();
    screen_ = w.screen;
    // The handlers just count. AfterStep does the work when the step is over and the frame can be
    // written whole.
    onReward_ = Monetization_System::OnReward.Subscribe([this] { ++rewards_; });
    onDead_ = GameManager::event_player_dead.Subscribe([this] { ++died_; });
    onComplete_ = GameManager::event_level_complete.Subscribe([this] { ++completed_; });
}

// The handlers capture `this` and the events are static, so a subscription left behind would call
// into a destroyed recorder.
ReplayRecorder::~ReplayRecorder() {
    Monetization_System::OnReward.Unsubscribe(onReward_);
    GameManager::event_player_dead.Unsubscribe(onDead_);
    GameManager::event_level_complete.Unsubscribe(onComplete_);
}

// Call it when the frame's input is queued and before the world steps, with the dt of that step;
// AfterStep completes the frame. The input is copied and stays pending for the step. The counters
// are zeroed last, so they hold what this step raises.
void ReplayRecorder::BeforeStep(double dt) {
    using vt::replay::Event;
    vt::World& w = session_.world;
    // Refreshed until the first frame is written, because the scene has loaded its level by then.
    // Later level changes must stay out: playback compares this value with the level it has right
    // after building.
    if (writer_.Frames() == 0) header_.Set("level", int64_t(LevelManager::level));
    frame_.dt = dt;
    frame_.events.clear();
    frame_.check.reset();
    for (const vt::Input::Queued& q : w.input.Pending()) {
        Event e;
        if (q.isKey) {
            e.kind = Event::Kind::Key;
            e.value = q.key;
        } else {
            e.kind = q.phase == vt::PointerPhase::Down ? Event::Kind::PointerDown
                     : q.phase == vt::PointerPhase::Up ? Event::Kind::PointerUp
                                                       : Event::Kind::PointerMove;
            e.x = q.position.x;
            e.y = q.position.y;
        }
        frame_.events.push_back(e);
    }
    // Focus changes have a queue of their own, and playback refills both queues in their recorded
    // order.
    for (bool f : w.PendingFocus())
        frame_.events.push_back({f ? Event::Kind::FocusGained : Event::Kind::FocusLost});
    // A page whose shape changed lays its screens out anew: the new size is input too.
    if (w.screen.width != screen_.width || w.screen.height != screen_.height) {
        screen_ = w.screen;
        frame_.events.push_back({Event::Kind::Screen, float(screen_.width), float(screen_.height)});
    }
    if (w.calendar.Advanced() != advanced_) {
        // The difference is stored, not the total, because playback hands it to calendar.Advance:
        // going from 2 to 5 records 3.
        frame_.events.push_back({Event::Kind::Advance, 0, 0, w.calendar.Advanced() - advanced_});
        advanced_ = w.calendar.Advanced();
    }
    rewards_ = died_ = completed_ = 0;
}

// Writes the frame BeforeStep began, then looks for the end of a run. A finished level is reported
// at once, but a loss waits in pendingLoss_, since a rewarded continue may carry the same run on.
void ReplayRecorder::AfterStep() {
    // A session longer than any replay may be: what comes later is not recorded.
    if (full_) return;
    // Tested before the frame is added, so the recording stays within the limits. A waiting loss
    // is dropped with it, because later frames can no longer show whether that run went on.
    if (writer_.Frames() + 1 >= kMaxReplayFrames || seconds_ + frame_.dt > kMaxReplaySeconds) {
        full_ = true;
        pendingLoss_.reset();
        return;
    }
    // A reward event drives nothing in playback. It notes that the step raised a reward, and
    // PlayReplay compares the count with what its own step raises.
    for (int i = 0; i < rewards_; ++i) frame_.events.push_back({vt::replay::Event::Kind::Reward});
    // The digest where it is written down: every check frame and the frame a run ends in.
    const bool checkFrame = (writer_.Frames() + 1) % kCheckEvery == 0;
    // Frames() counts what is already written, so with 1 added the 30th, 60th and 90th frames
    // carry a check. The frame that ends a run needs a digest too, because Snapshot puts
    // lastDigest_ in the header.
    if (checkFrame || completed_ > 0 || died_ > 0) lastDigest_ = SimulationDigest(session_.world);
    // The low 32 bits do for a check along the way; the header keeps all 64 of the final digest.
    if (checkFrame) frame_.check = uint32_t(lastDigest_);
    writer_.Add(frame_);
    seconds_ += frame_.dt;
    ends_ += died_ + completed_;

    // This has to precede the branches below: a reward and the return to play can fall in the same
    // frame, and the last branch reads the flag.
    if (rewards_ > 0 && pendingLoss_) rewardSinceLoss_ = true;
    if (completed_ > 0) {
        // Finishing a level while a loss waits supersedes that loss, so the run is reported once,
        // as finished.
        pendingLoss_.reset();
        Emit(Snapshot(true));
    } else if (died_ > 0) {
        // Taken now, while score, digest and writer position are those of the death; they may have
        // moved on by the time the loss is known to be final.
        pendingLoss_ = Snapshot(false);
        rewardSinceLoss_ = false;
    } else if (pendingLoss_ && GameManager::inGame && !wasInGame_) {
        // Back in play: a continue carries the run on; anything else is the next run.
        if (!rewardSinceLoss_) Emit(std::move(*pendingLoss_));
        pendingLoss_.reset();
    }
    // Updated last, because the branch above looks for the change from out of play to in play.
    wasInGame_ = GameManager::inGame;
}

// Reports a waiting loss when LossPending() agrees. A true answer has to imply a stored snapshot,
// since it is dereferenced without a test.
void ReplayRecorder::SettleLoss() {
    if (!LossPending()) return;
    Emit(std::move(*pendingLoss_));
    pendingLoss_.reset();
}

// With no frames to come, a waiting loss is final, even if a reward has arrived since. Call it
// before the recorder goes: the destructor does not report the loss.
void ReplayRecorder::Close() {
    if (pendingLoss_) Emit(std::move(*pendingLoss_));
    pendingLoss_.reset();
}

// Describes a run as the recording from the session's first frame up to now, earlier runs
// included: `end` marks the writer's position and the totals go into a copy of the header. header_
// itself stays without them, ready for the next run.
RunRecord ReplayRecorder::Snapshot(bool finished) {
    RunRecord r;
    r.score = ScoreManager::score;
    // A finished level has already moved the level on; the run was played on the one before.
    r.level = finished ? LevelManager::level - 1 : LevelManager::level;
    r.finished = finished;
    r.header = header_;
    r.ends = ends_;
    r.frames = writer_.Frames();
    r.seconds = seconds_;
    r.header.Set("ends", int64_t(ends_));
    r.header.Set("frames", int64_t(writer_.Frames()));
    r.header.Set("score", int64_t(r.score));
    r.header.Set("result", std::string(finished ? "finished" : "lost"));
    r.header.Set("digest", DigestText(lastDigest_));
    r.end = writer_.Here();
    return r;
}

void ReplayRecorder::Emit(RunRecord r) {
    // A session that spent longer beside its runs than a replay may hold has no replay for
    // this run (a later one may fit again: each run leaves room).
    auto level = r.header.Int("level");
    // The bound is computed from level and ends just as OpenReplay does from the header, so a run
    // passed on here fits the limits it will be read with.
    const vt::replay::Limits l = ReplayLimitsFor(level.value_or(1), r.ends);
    if (r.frames > l.maxFrames || r.seconds > l.maxSeconds) return;
    if (onRunEnded) onRunEnded(r);
}

// ---------------------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------------------

std::optional<ReplaySetup> OpenReplay(std::string bytes, std::string* error) {
    // Refusals go through here, so `error` may be null and the caller still gets nullopt.
    auto fail = [&](const std::string& why) -> std::optional<ReplaySetup> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    // The header's level and runs bound the frames before a single one is decoded.
    auto refine = [](const vt::replay::Header& h, vt::replay::Limits& limits) -> std::optional<std::string> {
        const auto level = h.Int("level");
        const auto ends = h.Int("ends");
        // Values outside these ranges never reach ReplayLimitsFor, so its sum of level and ends
        // cannot overflow. The general limits then stay in force while the file is opened.
        if (!level || !ends || *level < 1 || *level > LevelManager::kMaxLevel || *ends < 1 || *ends > 1000000)
            return std::nullopt;  // refused below, with the header's other values
        limits = ReplayLimitsFor(*level, *ends);
        return std::nullopt;
    };
    auto reader = vt::replay::Reader::Open(std::move(bytes), ReplayLimits(), refine, &why);
    if (!reader) return fail(why);
    const vt::replay::Header& h = reader->GetHeader();
    // A readable file is still refused here when the ids differ, because the same input need not
    // lead to the same run in another simulation.
    if (h.simulationId != kSimulationId)
        return fail("made by another simulation (" + h.simulationId + "; this build is " + kSimulationId + ")");

    // The header, read strictly: any value missing or out of range refuses the file.
    ReplaySetup s;
    Options& o = s.options;
    o.headless = true;
    auto integer = [&](const char* name, int64_t lo, int64_t hi, int64_t& out) {
        auto v = h.Int(name);
        if (!v || *v < lo || *v > hi) return false;
        out = *v;
        return true;
    };
    int64_t seed = 0, w = 0, hgt = 0, ads = 0, signedOut = 0, level = 0, frames = 0, score = 0, ends = 0;
    // Evaluation stops at the first bad value and leaves the later ones at 0, which is harmless
    // because a false `ok` refuses the file below. The seed takes the full signed range, being an
    // unsigned value stored as signed.
    bool ok = integer("seed", INT64_MIN, INT64_MAX, seed) && integer("screen_w", 16, kMaxScreenSide, w) &&
              integer("screen_h", 16, kMaxScreenSide, hgt) && integer("ads", 0, 2, ads) &&
              integer("signed_out", 0, 1, signedOut) && integer("level", 1, LevelManager::kMaxLevel, level) &&
              integer("ends", 1, 1000000, ends) &&
              integer("frames", 1, INT64_MAX, frames) && integer("score", 0, INT32_MAX, score);
    for (int i = 0; ok && i < 4; ++i) {
        int64_t word = 0;
        ok = integer(("random" + std::to_string(i)).c_str(), INT64_MIN, INT64_MAX, word);
        s.random.words[i] = uint64_t(word);
    }
    const auto date = h.String("date");
    const auto prefsText = h.String("prefs");
    const auto result = h.String("result");
    const auto digest = h.String("digest");
    std::optional<vt::LocalDateTime> now = date ? vt::ParseIso(*date) : std::nullopt;
    std::optional<vt::Prefs::Map> prefs = prefsText ? vt::Prefs::Parse(*prefsText) : std::nullopt;
    // Four random words that are all 0 are refused as well: their OR is 0 just when each of them
    // is.
    if (!ok || !now || !prefs || !result || (*result != "lost" && *result != "finished") || !digest ||
        (s.random.words[0] | s.random.words[1] | s.random.words[2] | s.random.words[3]) == 0)
        return fail("a replay header with missing or impossible values");
    // Comparing with the real count refuses a file whose frames were cut or extended before
    // anything is played.
    if (uint64_t(frames) != reader->FrameCount()) return fail("the header's frame count and the frames differ");
    o.seed = uint64_t(seed);
    o.screenW = int(w);
    o.screenH = int(hgt);
    o.now = *now;
    // The range 0 to 2 checked above matches the three outcomes of AdsOutcome, so the cast yields
    // a named one.
    o.ads = AdsOutcome(ads);
    o.signedOut = signedOut != 0;
    s.prefs = std::move(*prefs);
    s.level = int(level);
    s.score = int(score);
    s.ends = ends;
    s.frames = uint64_t(frames);
    s.result = *result;
    s.digest = *digest;
    // Moved last, because the header values above are read through a reference into the reader.
    s.reader = std::move(reader);
    return s;
}

// The session comes back unbuilt, so the caller can attach a recorder or mark it as watched before
// calling Build.
std::unique_ptr<GameSession> ReplaySession(const ReplaySetup& setup) {
    // The stored values live in memory only: playing a replay never reads or writes a file
    // (and the browser, which plays kept runs, links no file store's code for it).
    auto session = std::make_unique<GameSession>(setup.options, vt::Prefs(setup.prefs), vt::Prefs());
    // Replaces the state the constructor left, and has to happen before Build, so that random
    // draws made while building match the recording.
    session->world.random.SetState(setup.random);
    return session;
}

// The path is copied into the callback but `requests` is held by reference, so it has to outlive
// the board. A press just sets a flag, which leaves the change of session to the caller.
void OfferWatchBest(GameSession& session, std::filesystem::path best, WatchRequests& requests) {
    LocalLeaderboard* board = session.scene->ui.leaderboard;
    if (!board) return;
    board->hasBestRun = [best] {
        // With an error code passed in, a path that cannot be examined counts as no run instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(best, ec);
    };
    board->onWatchBest = [&requests] { requests.watch = true; };
}

std::unique_ptr<GameSession> WatchSession(const ReplaySetup& setup, WatchRequests& requests) {
    auto session = ReplaySession(setup);
    // Both fields are set before Build, so they are in place while the scene is made; the mark
    // needs the built world and comes after.
    session->watched = true;
    session->closeWatched = [&requests] { requests.close = true; };
    session->Build();
    content::AddReplayMark(session->world, session->closeWatched);
    return session;
}

// Plays one frame without verifying it: the check value and the reward count from QueueFrame are
// ignored. When the reader gives no frame, the world is not stepped.
bool StepRecorded(vt::World& world, vt::replay::Reader& reader) {
    vt::replay::Frame recorded;
    if (!reader.Next(recorded)) return false;
    QueueFrame(world, recorded);
    world.Step(recorded.dt);
    return true;
}

// Puts back what BeforeStep recorded, without stepping. Calendar and screen change at once, while
// pointer, key and focus events wait for the next step. The result is the number of rewards
// recorded for the frame.
int QueueFrame(vt::World& world, const vt::replay::Frame& f) {
    using vt::replay::Event;
    int rewards = 0;
    for (const Event& e : f.events) {
        switch (e.kind) {
            case Event::Kind::PointerDown: world.input.QueuePointer(vt::PointerPhase::Down, {e.x, e.y}); break;
            case Event::Kind::PointerMove: world.input.QueuePointer(vt::PointerPhase::Move, {e.x, e.y}); break;
            case Event::Kind::PointerUp: world.input.QueuePointer(vt::PointerPhase::Up, {e.x, e.y}); break;
            case Event::Kind::Key: world.input.QueueKey(char(e.value)); break;
            case Event::Kind::FocusLost: world.QueueFocus(false); break;
            case Event::Kind::FocusGained: world.QueueFocus(true); break;
            case Event::Kind::Advance: world.calendar.Advance(e.value); break;
            case Event::Kind::Reward: ++rewards; break;
            case Event::Kind::Screen: world.screen = {int(e.x), int(e.y)}; break;
        }
    }
    return rewards;
}

std::optional<ReplayResult> PlayReplay(std::string bytes, std::string* error, std::optional<std::string>* record,
                                       const vt::Function<void(uint64_t)>& perFrame,
                                       const vt::Function<bool()>& keepGoing) {
    using WallClock = std::chrono::steady_clock;
    // Bytes that cannot be opened give nullopt, while a replay that opens but plays differently
    // gives a result with `consistent` false and a reason.
    const auto begun = WallClock::now();
    auto setup = OpenReplay(std::move(bytes), error);
    if (!setup) return std::nullopt;
    auto sessionPtr = ReplaySession(*setup);
    GameSession& session = *sessionPtr;
    // Verified, not watched: nothing will draw it.
    session.world.drawn = false;
    vt::replay::Reader& reader = *setup->reader;
    std::optional<ReplayRecorder> recorder;
    if (record) recorder.emplace(session);
    if (record) recorder->onRunEnded = [&](const RunRecord& run) {
        // Just the first reported run is taken, so `*record` has to be empty on entry.
        if (!*record) *record = recorder->Replay(run);
    };
    int rewards = 0, died = 0, completed = 0;
    vt::Subscription s1 = Monetization_System::OnReward.Subscribe([&] { ++rewards; });
    vt::Subscription s2 = GameManager::event_player_dead.Subscribe([&] { ++died; });
    vt::Subscription s3 = GameManager::event_level_complete.Subscribe([&] { ++completed; });
    session.Build();

    ReplayResult r;
    auto inconsistent = [&](std::string reason) {
        r.consistent = false;
        r.reason = std::move(reason);
    };
    r.consistent = true;
    if (LevelManager::level != setup->level) inconsistent("the stored values give level " + std::to_string(LevelManager::level));
    vt::World& world = session.world;
    vt::replay::Frame f;
    bool ended = false;
    int64_t ends = 0;
    const auto built = WallClock::now();
    r.startupSeconds = std::chrono::duration<double>(built - begun).count();
    while (r.consistent && reader.Next(f)) {
        // The count is of frames already stepped, so the question is asked before frames 0, 64,
        // 128 and so on. `stopped` lets the caller tell this from a real mismatch.
        if (keepGoing && r.frames % 64 == 0 && !keepGoing()) {
            inconsistent("stopped at frame " + std::to_string(r.frames) + ", before the run's end");
            r.stopped = true;
            break;
        }
        // The order matters: the input is queued before BeforeStep copies it, and the counters are
        // zeroed after queuing, so they hold what the step itself raises.
        const int recordedRewards = QueueFrame(world, f);
        rewards = died = completed = 0;
        if (recorder) recorder->BeforeStep(f.dt);
        session.Step(f.dt);
        if (recorder) recorder->AfterStep();
        ++r.frames;
        if (perFrame || f.check) {
            const uint64_t d = SimulationDigest(world);
            if (perFrame) perFrame(d);
            // The frame count has already been raised, so 1 is taken off to name the frame by its
            // index from 0.
            if (f.check && *f.check != uint32_t(d))
                inconsistent("the run differs from the recording at frame " + std::to_string(r.frames - 1));
        }
        if (rewards != recordedRewards)
            inconsistent("a reward arrived otherwise than recorded at frame " + std::to_string(r.frames - 1));
        // A session's replay may hold earlier runs: the last one to end is the one it is of.
        if (completed > 0) r.finished = true;
        else if (died > 0) r.finished = false;
        ends += died + completed;
        // Overwritten in each pass, so after the loop it tells whether the last frame played ended
        // a run. Frames left over after the run's end make it false.
        ended = completed > 0 || died > 0;
    }
    r.digest = SimulationDigest(world);
    r.simulationSeconds = std::chrono::duration<double>(WallClock::now() - built).count();
    r.score = ScoreManager::score;
    r.level = r.finished ? LevelManager::level - 1 : LevelManager::level;
    // The closing checks apply while no difference has been found, so the earliest reason is not
    // replaced by a consequence of it.
    if (r.consistent && !ended) inconsistent("the replay ends before its run does");
    if (r.consistent && ends != setup->ends)
        inconsistent("the runs end " + std::to_string(ends) + " times, not " + std::to_string(setup->ends));
    if (r.consistent && (r.score != setup->score || setup->result != (r.finished ? "finished" : "lost") ||
                         DigestText(r.digest) != setup->digest))
        inconsistent("the run ends otherwise than recorded");
    // A replay of a lost run ends with its loss still waiting, and without this call it would
    // never reach `record`.
    if (recorder) recorder->Close();
    Monetization_System::OnReward.Unsubscribe(s1);
    GameManager::event_player_dead.Unsubscribe(s2);
    GameManager::event_level_complete.Unsubscribe(s3);
    return r;
}

// ---------------------------------------------------------------------------------------
// The best run
// ---------------------------------------------------------------------------------------

std::optional<std::filesystem::path> BestRun::PathBeside(const vt::Prefs& prefs) {
    // Preferences without a file, or ones that do not save, get no best run on disk either.
    if (!prefs.FilePath() || !prefs.Saves()) return std::nullopt;
    return prefs.FilePath()->parent_path() / "best.replay";
}

// Owns its shelf: shelf_ points into own_, so own_ has to be initialised first. The other
// constructor borrows the caller's shelf, which must outlive this object.
BestRun::BestRun(std::filesystem::path path, vt::LineSink& warnings)
    : own_(std::make_unique<vt::FolderShelf>(path.parent_path())),
      shelf_(own_.get()),
      name_(path.filename().string()),
      warnings_(warnings) {
    Load();
}

BestRun::BestRun(vt::Shelf& shelf, vt::LineSink& warnings) : shelf_(&shelf), name_(kName), warnings_(warnings) {
    Load();
}

namespace {

// The score a kept replay claims; nullopt (with `why`) when it does not read as a replay.
std::optional<int64_t> KeptScore(std::string bytes, std::string& why) {
    // The score is what the header claims; nothing is played and the simulation id is not
    // compared. The upper bound lets callers cast it to int without loss.
    auto reader = vt::replay::Reader::Open(std::move(bytes), ReplayLimits(), &why);
    const std::optional<int64_t> score = reader ? reader->GetHeader().Int("score") : std::nullopt;
    if (reader && !(score && *score >= 0 && *score <= INT32_MAX)) why = "no score";
    return reader && score && *score >= 0 && *score <= INT32_MAX ? score : std::nullopt;
}

// False when it could not be moved: it then stays where it is, never to be overwritten.
bool KeepAsideWithWarning(vt::Shelf& shelf, const std::string& name, const std::string& what, const std::string& why,
                          vt::LineSink& warnings) {
    const std::string aside = shelf.KeepAside(name);
    warnings.Line("vantrel: " + what + " '" + name + "' is damaged (" + why + "); " +
                  (aside.empty() ? std::string("it could not be kept aside and stays as it is")
                                 : "kept aside as '" + aside + "'"));
    return !aside.empty();
}

}  // namespace

// Sets score_, the mark Offer has to beat. A failed read, or a damaged file that cannot be moved,
// sets it to INT32_MAX, which no int score exceeds, so Offer will not write over that file.
void BestRun::Load() {
    if (!shelf_->Has(name_)) return;
    std::string error;
    std::optional<std::string> bytes = shelf_->Read(name_, ReplayLimits().maxFileBytes, &error);
    if (!bytes && !error.empty()) {
        warnings_.Line("vantrel: " + error + "; the best run is not kept this time");
        score_ = INT32_MAX;  // never overwrite what could not be read
        return;
    }
    if (!bytes) return;
    std::string why;
    // One from another build still counts as the best: it is kept until beaten.
    if (auto score = KeptScore(std::move(*bytes), why)) {
        score_ = int(*score);
        return;
    }
    if (!KeepAsideWithWarning(*shelf_, name_, "the best run", why, warnings_)) score_ = INT32_MAX;
}

// False means a failed write; a score that does not beat the best returns true with nothing done,
// so a tie keeps the older replay. score_ rises after the write succeeds, so a later run can still
// be kept after a failure.
bool BestRun::Offer(int score, const std::string& replay) {
    if (score <= score_) return true;
    if (auto failure = shelf_->Write(name_, replay)) {
        warnings_.Line("vantrel: cannot keep the best run as '" + name_ + "': " + *failure);
        return false;
    }
    score_ = score;
    return true;
}

namespace {
constexpr const char* kBoardRunPrefix = "run-";
constexpr const char* kBoardRunSuffix = ".replay";

// The score in a board run's name, or nullopt for any other name.
std::optional<int64_t> ScoreInName(const std::string& name) {
    const std::string prefix = kBoardRunPrefix, suffix = kBoardRunSuffix;
    // Prefix and suffix take 11 characters, so a name needs at least 12: run-.replay is refused
    // for having no digits.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Accepts just the spelling NameOf produces. run-007.replay would read as 7, but NameOf(7) is
    // run-7.replay, so removing or opening it by score would miss the file. Ten digits at most
    // keep stoll within range.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    return std::stoll(digits);
}
}  // namespace

std::string BoardRuns::NameOf(int64_t score) { return kBoardRunPrefix + std::to_string(score) + kBoardRunSuffix; }

// Examines the kept runs once, at the start, and moves those that do not read as replays aside. A
// file that cannot be read is reported and left in place.
BoardRuns::BoardRuns(vt::Shelf& shelf, vt::LineSink& warnings) : shelf_(shelf), warnings_(warnings) {
    for (const std::string& name : shelf_.Names(kBoardRunPrefix)) {
        if (!ScoreInName(name)) continue;
        std::string error, why;
        std::optional<std::string> bytes = shelf_.Read(name, ReplayLimits().maxFileBytes, &error);
        if (!bytes) {
            if (!error.empty()) warnings_.Line("vantrel: " + error);
            continue;
        }
        if (!KeptScore(std::move(*bytes), why)) KeepAsideWithWarning(shelf_, name, "the kept run", why, warnings_);
    }
}

// The names are listed afresh on each call, so files written or removed since show up; the highest
// score comes first.
std::vector<int64_t> BoardRuns::Scores() {
    std::vector<int64_t> scores;
    for (const std::string& name : shelf_.Names(kBoardRunPrefix))
        if (auto s = ScoreInName(name)) scores.push_back(*s);
    vt::InsertionSort(scores.begin(), scores.end(), [](int64_t a, int64_t b) { return a > b; });
    return scores;
}

// `board` must be sorted highest first, because back() is taken as its lowest score. With 3 places
// and a board of 90, 60, 40, a score of 50 takes a place and 30 does not.
bool BoardRuns::Offer(int score, const vt::Function<std::string()>& replay, const std::vector<int64_t>& board,
                      size_t places) {
    bool ok = true;
    const bool onBoard = std::find(board.begin(), board.end(), int64_t(score)) != board.end();
    // The board keeps its best `places`: a score above its last, or on a board not yet full, takes one.
    const bool takesPlace = score > 0 && (onBoard || board.size() < places || int64_t(score) > board.back());
    // Runs with equal scores share one name, so the one kept first stays. replay() is called just
    // here, which spares the encoding of runs that are not kept.
    if (takesPlace && !Has(score)) {
        if (auto failure = shelf_.Write(NameOf(score), replay())) {
            warnings_.Line("vantrel: cannot keep the run of " + std::to_string(score) + " as '" + NameOf(score) +
                           "': " + *failure);
            ok = false;
        }
    }
    // The new score is exempt because `board` may not list it yet; other runs go once their score
    // has left the board. Scores() returns a copy, so removing files does not disturb the loop.
    for (int64_t kept : Scores())
        if (kept != score && std::find(board.begin(), board.end(), kept) == board.end()) shelf_.Remove(NameOf(kept));
    return ok;
}

// Offers one run to both keepers. The lambda encodes it on first use and caches the bytes, so the
// work is done at most once, and not at all when neither wants it.
void KeptRuns::Keep(const RunRecord& run, const ReplayRecorder& recorder, GameSession& session) {
    std::optional<std::string> bytes;
    auto replay = [&]() -> const std::string& {
        if (!bytes) bytes = recorder.Replay(run);
        return *bytes;
    };
    // Offer makes the same comparison, but its argument would be encoded before the call, so the
    // test comes first here.
    if (run.score > best_.Score()) best_.Offer(run.score, replay());
    std::vector<int64_t> scores;
    if (LocalLeaderboard* board = session.scene->ui.leaderboard)
        for (const LocalLeaderboard::Entry& e : board->Entries()) scores.push_back(e.score);
    board_.Offer(run.score, [&] { return replay(); }, scores, LocalLeaderboard::kKept);
}

// The callbacks hold `kept` and `requests` by reference, so both have to outlive the session's
// board.
void OfferWatch(GameSession& session, KeptRuns& kept, WatchRequests& requests) {
    LocalLeaderboard* board = session.scene->ui.leaderboard;
    if (!board) return;
    board->hasBestRun = [&kept] { return kept.Shelf().Has(BestRun::kName); };
    board->onWatchBest = [&requests] {
        requests.watch = true;
        // Clears a score left by an earlier choice, since OpenWatched takes an absent score to
        // mean the best run.
        requests.score.reset();
    };
    board->hasRun = [&kept](int64_t score) { return kept.Board().Has(score); };
    board->onWatchRun = [&requests](int64_t score) {
        requests.watch = true;
        requests.score = score;
    };
}

// Unlike in OpenReplay, `error` must not be null here. A missing file yields no message from the
// shelf, so one is made up from the name.
std::optional<ReplaySetup> OpenWatched(KeptRuns& kept, const WatchRequests& requests, std::string* error) {
    const std::string name = requests.score ? BoardRuns::NameOf(*requests.score) : std::string(BestRun::kName);
    std::string why;
    std::optional<std::string> bytes = kept.Shelf().Read(name, ReplayLimits().maxFileBytes, &why);
    if (!bytes) {
        *error = why.empty() ? "'" + name + "' is not kept" : why;
        return std::nullopt;
    }
    return OpenReplay(std::move(*bytes), error);
}

// `*error` must be empty on entry: its text is the test for failure, and a stale message would
// refuse a file that was read well.
std::optional<ReplaySetup> OpenReplayFile(const std::string& path, std::string* error) {
    std::string bytes = ReadReplayFile(path, *error);
    if (!error->empty()) return std::nullopt;
    return OpenReplay(std::move(bytes), error);
}

// Needs `o.replay` to be set. Returns 0 for a consistent run and 2 when the file cannot be read or
// opened, the run differs, or the recording cannot be written.
int RunReplayHeadless(const Options& o) {
    std::string error;
    std::string bytes = ReadReplayFile(*o.replay, error);
    if (!error.empty()) {
        vt::StandardError() << "vantrel: " << error << "\n";
        return 2;
    }
    std::optional<std::string> record;
    auto r = PlayReplay(std::move(bytes), &error, o.record ? &record : nullptr);
    if (!r) {
        vt::StandardError() << "vantrel: replay '" << *o.replay << "': " << error << "\n";
        return 2;
    }
    vt::StandardOutput() << "{\"ev\":\"replay\",\"score\":" << r->score << ",\"level\":" << r->level << ",\"frames\":" << r->frames
              << ",\"result\":\"" << (!r->consistent ? "inconsistent" : r->finished ? "finished" : "lost")
              << "\",\"digest\":\"" << DigestText(r->digest) << "\"}\n";
    // The result line is printed for an inconsistent run as well, and flushed so that it precedes
    // the reason on standard error.
    vt::StandardOutput().flush();
    if (!r->consistent) {
        vt::StandardError() << "vantrel: replay '" << *o.replay << "' is inconsistent: " << r->reason << "\n";
        return 2;
    }
    // Reached after the run has proved consistent, so a failed check leaves an existing file at
    // that path untouched.
    if (o.record && record && !WriteFileBytes(*o.record, *record)) {
        vt::StandardError() << "vantrel: cannot write replay file '" << *o.record << "'\n";
        return 2;
    }
    return 0;
}

}  // namespace Vantrel::app
