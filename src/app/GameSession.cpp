/*
 * Assembles one playable game and the tools its front ends put around it. The shorter constructors
 * hand over to the one taking InParts, which wires the stores, services, seeds and calendar into
 * the world and creates the scene; MakeSome then builds that scene and connects its own ads and
 * leaderboard. After Build, a front end feeds in events and rounded frame steps. Tracing works
 * through observers hung on the preferences, the services and the static game events, so those
 * hold callbacks until they are replaced.
 */
#include "app/GameSession.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <vector>
#if VANTREL_THREADS
#include <thread>
#endif
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/Press.h"
#include "game/content/ProgressMerge.h"
#include "platform/core/Cores.h"
#include "platform/core/StandardStreams.h"
#include "platform/core/Trace.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/BoostersManager.h"
#include "game/player/PlayerManager.h"
#include "game/services/Monetization_System.h"
#include "game/skins/SkinsManager.h"
#include "game/services/HouseAds.h"
#include "game/services/LocalLeaderboard.h"
#include "game/screens/Toast.h"

namespace Vantrel::app {

namespace {

// The looks' stream starts from the same seed, moved elsewhere in the sequence space.
constexpr uint64_t kLooksSeedSalt = 0x9e3779b97f4a7c15ull;

vt::Prefs OpenPrefs(const Options& o) {
    return vt::Prefs::OpenFile(o.prefs ? std::filesystem::path(*o.prefs) : vt::Prefs::DefaultPath());
}

// Preferences without a file get a leaderboard without one too, so a session kept in memory leaves
// nothing on disk.
vt::Prefs OpenLeaderboard(const vt::Prefs& prefs) {
    if (!prefs.FilePath()) return vt::Prefs();
    vt::Prefs board = vt::Prefs::OpenFile(prefs.FilePath()->parent_path() / "leaderboard.json", vt::StandardError(),
                                          "the leaderboard", LocalLeaderboard::StoredForm());
    LocalLeaderboard::UseMergeRule(board);
    return board;
}

// Reward has no mode of its own: it leaves the switch and plays the video through, as would a
// value outside the enum.
HouseAds::Mode HouseMode(AdsOutcome m) {
    switch (m) {
        case AdsOutcome::Close: return HouseAds::Mode::CloseEarly;
        case AdsOutcome::Unavailable: return HouseAds::Mode::Unavailable;
        case AdsOutcome::Reward: break;
    }
    return HouseAds::Mode::Play;
}

}  // namespace

GameSession::GameSession(const Options& o) : GameSession(o, OpenPrefs(o)) {}

// A preferences file keeps the leaderboard in a file beside it. Opened here, not in the
// constructor below, so that a front end that hands both stores over (the browser) never
// links the file's code and its standard-error warnings.
GameSession::GameSession(const Options& o, vt::Prefs p) : GameSession(o, std::move(p), vt::Prefs()) {
    // By now the scene holds the address of `leaderboardStore`, given to it in MakeSome. The
    // opened store is therefore assigned into that same member, and the pointer stays good.
    if (prefs.FilePath()) leaderboardStore = OpenLeaderboard(prefs);
}

// Builds the whole scene before returning, so callers of the constructors without InParts never
// need to call MakeSome.
GameSession::GameSession(const Options& o, vt::Prefs p, vt::Prefs board)
    : GameSession(o, std::move(p), std::move(board), InParts{}) {
    while (!MakeSome()) {}
}

GameSession::GameSession(const Options& o, vt::Prefs p, vt::Prefs board, InParts)
    : options_(o),
      prefs(std::move(p)),
      leaderboardStore(std::move(board)),
      autostartPending_(o.autostart) {
    // Whichever copy of the game saves last, the player's progress never goes down.
    UseProgressRules(prefs);
    // A key's first write (a challenge done, a best score) then takes nothing in play.
    prefs.ReserveRoom();
    leaderboardStore.ReserveRoom();
    // The world keeps a pointer to this member, so the session must stay at one address for as
    // long as the world is in use.
    world.prefs = &prefs;
    world.services = services.View();
    world.random.Seed(o.seed);
    world.looks.Seed(o.seed ^ kLooksSeedSalt);
    world.screen = {o.screenW, o.screenH};
    // Never the machine's clock as it goes: a reading of it is an input (see FollowClock).
    world.calendar.SetStart(o.now ? *o.now : vt::Now());
    // Created after the world has its stores, services, seeds, screen and calendar, because the
    // scene is built on that world. Only the shell is made here; the parts come from MakeSome.
    scene = std::make_unique<content::GameScene>(world, content::GameScene::InParts{});
}

// Returns false after each unfinished part. The call that completes the scene also does the wiring
// below, which needs the finished `ui` objects; later calls return at once and leave the wiring
// alone.
bool GameSession::MakeSome() {
    if (made_) return true;
    if (!scene->BuildSome()) return false;
    made_ = true;
    // The rewarded videos and the leaderboard are the game's own on this platform.
    scene->ui.houseAds->mode = HouseMode(options_.ads);
    // Takes the place of the ads entry that `services.View()` put there in the constructor, as the
    // leaderboard line below does for its own entry.
    world.services.ads = scene->ui.houseAds;
    scene->ui.leaderboard->store = &leaderboardStore;
    scene->ui.leaderboard->signInSucceeds = !options_.signedOut;
    world.services.leaderboard = scene->ui.leaderboard;
    return true;
}

GameSession::~GameSession() {
    // The scene's statics point into the world: reset them before the world goes.
    scene.reset();
}

void GameSession::Build() { world.BuildScene(); }

// Updates the stored options as well as both streams, so `options.seed` reports the seed really in
// use. The looks take the same salt as in the constructor, which keeps a given seed giving the
// same pair of streams.
void GameSession::SeedGameplay(uint64_t seed) {
    options_.seed = seed;
    world.random.Seed(seed);
    world.looks.Seed(seed ^ kLooksSeedSalt);
}

int GameSession::StoredLevel() const { return prefs.GetIntInRange("level", 1, LevelManager::kMaxLevel, 1); }

void GameSession::FollowClock(const vt::LocalDateTime& machine) {
    // A couple of seconds of slack: the steps' rounding and the clock's whole seconds never
    // make an advance on their own, only a real gap does.
    constexpr int64_t kSlackSeconds = 2;
    if (!options.now) world.calendar.CatchUp(machine, world.clock.realtimeSinceStartup, kSlackSeconds);
}

// Tries again after each frame until the button can be pressed. The flag is cleared before the
// press, so one request gives one press.
void GameSession::AutostartAfterFrame() {
    if (!autostartPending_ || !CanPress(world, "btn_play")) return;
    autostartPending_ = false;
    Press(world, "btn_play");
}

void GameSession::Input(const vt::PlatformEvent& e) {
    using T = vt::PlatformEvent::Type;
    if (watched) {
        if (e.type != T::PointerUp || !closeWatched) return;
        // The button's rectangle is looked up at the moment of release, and when there is none the
        // event is dropped.
        auto close = ElementScreenRect(world, "btn_replayClose");
        if (close && close->Contains(e.position)) closeWatched();
        return;
    }
    switch (e.type) {
        case T::PointerDown: world.input.QueuePointer(vt::PointerPhase::Down, e.position); break;
        case T::PointerMove: world.input.QueuePointer(vt::PointerPhase::Move, e.position); break;
        case T::PointerUp: world.input.QueuePointer(vt::PointerPhase::Up, e.position); break;
        case T::Key: world.input.QueueKey(e.key); break;
        case T::FocusGained: world.QueueFocus(true); break;
        case T::FocusLost: world.QueueFocus(false); break;
        case T::Quit: break;
    }
}

// The cap comes before the rounding. At a target of 60, a first frame is 3840 / 60 = 64 ticks; a
// stall of 2 s is cut to 0.1 s, or 384 ticks; a measure of 0.00001 s rounds to 0 ticks and is
// raised to 1. Writing the test as !(measured > 0) also catches NaN, which a plain <= 0 would let
// through.
double GameSession::FrameStep(double measured, bool firstFrame) const {
    if (firstFrame || !(measured > 0)) measured = 1.0 / std::max(1, world.clock.targetFrameRate);
    return std::max(1.0, std::round(std::min(measured, kMaxFrameStep) * kStepTicks)) / kStepTicks;
}

void GameSession::TraceTo(vt::Function<void(const std::string&)> emit,
                          vt::Function<std::optional<std::string>()> saveFailure) {
    if (!saveFailure) saveFailure = [this] { return prefs.LastSaveError(); };
    // Both callbacks are captured by copy because the observer outlives this call. `saveFailure`
    // is asked again at each write, so a line tells of the state at that write.
    prefs.SetWriteObserver([emit, saveFailure](const std::string& key, const vt::Prefs::Value& v) {
        emit(PrefsWriteLine(key, v, saveFailure()).Members());
    });
    TraceServices(services, emit);
}

// The sink and the event observers capture `this` and share `emit_`, which is why the class cannot
// be copied and why the destructor must clear each of them.
TraceSinks::TraceSinks(vt::Function<void(const std::string&)> emit) : emit_(std::move(emit)) {
    vt::SetTraceSink([this](const vt::TraceLine& line) { emit_(line.Members()); });
    for (auto& [name, event] : GameEvents()) {
        // Built once: an event raised in steady play then costs no allocation.
        const std::string members = "\"ev\":\"" + std::string(name) + "\"";
        event->SetRaiseObserver([this, members] { emit_(members); });
    }
}

TraceSinks::~TraceSinks() {
    vt::SetTraceSink({});
    for (auto& [name, event] : GameEvents()) event->SetRaiseObserver({});
}

void ShowShareCopied(bool copied) {
    Toast::Show(copied ? "SCORE COPIED TO THE CLIPBOARD" : "THE CLIPBOARD REFUSED THE SCORE");
}

FrameExit::FrameExit() {
    // atoll gives 0 for text that is not a number, and negative values are raised to 0; AfterFrame
    // takes 0 as no limit.
    if (const char* v = std::getenv("VANTREL_EXIT_AFTER_FRAMES")) limit_ = std::max(0LL, std::atoll(v));
}

bool FrameExit::AfterFrame() {
    if (limit_ <= 0) return false;
    // The count goes up before the comparison, so with a limit of 1 the first call both prints its
    // line and returns true.
    if (++frames_ == 1) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::fprintf(stderr, "first-frame %lld\n", static_cast<long long>(ns));
        std::fflush(stderr);
    }
    return frames_ >= limit_;
}

std::vector<vt::TextureRef> UnpaintedIn(const vt::DrawList& list) {
    std::vector<vt::TextureRef> due;
    std::unordered_set<vt::TextureId> seen;
    for (const vt::DrawCommand& cmd : list.commands) {
        // A texture is marked as seen at its first command, whether or not it needs painting, so
        // it is looked up once however often it is drawn.
        if (cmd.texture == vt::kNoTexture || !seen.insert(cmd.texture).second) continue;
        vt::TextureRef t = vt::Textures::Find(cmd.texture);
        if (t && !t->Painted()) due.push_back(std::move(t));
    }
    return due;
}

void PaintAhead(const vt::DrawList& list) {
    // These references keep the textures alive while the threads below paint them.
    std::vector<vt::TextureRef> due = UnpaintedIn(list);
    if (due.empty()) return;
#if VANTREL_THREADS
    // With 5 pictures and 8 cores this gives 5 workers: 4 new threads and the calling one. A
    // result of 1 or less goes to the plain loop at the end.
    const size_t workers = std::min<size_t>(due.size(), vt::UsableCores());
    if (workers > 1) {
        std::atomic<size_t> next{0};
        auto work = [&] {
            // fetch_add hands each index to one worker, and `due` holds no texture twice, so two
            // threads never paint the same picture. A worker stops when it draws an index past the
            // end.
            for (size_t i; (i = next.fetch_add(1)) < due.size();) due[i]->Pixels();
        };
        std::vector<std::thread> pool;
        for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
        // The threads use `next` and `due` by reference, so they must all end before this function
        // returns.
        for (std::thread& t : pool) t.join();
        return;
    }
#endif
    for (const vt::TextureRef& t : due) t->Pixels();
}

// TraceSinks walks this list both to attach and to detach its observers, so an event left out is
// not traced. The names are pasted into JSON without escaping and must hold no quotes or
// backslashes.
std::vector<std::pair<const char*, vt::Event*>> GameEvents() {
    return {
        {"GameManager.event_player_dead", &GameManager::event_player_dead},
        {"GameManager.event_level_complete", &GameManager::event_level_complete},
        {"GameManager.event_glass_breaked", &GameManager::event_glass_breaked},
        {"GameManager.event_perfect_hit", &GameManager::event_perfect_hit},
        {"GameManager.event_perfect_reset", &GameManager::event_perfect_reset},
        {"GameManager.event_perfect_reach", &GameManager::event_perfect_reach},
        {"ScoreManager.event_score_updated", &ScoreManager::event_score_updated},
        {"LanesManager.event_color_changed", &LanesManager::event_color_changed},
        {"Lane.event_final_lane_broken", &Lane::event_final_lane_broken},
        {"PlayerManager.event_on_collision", &PlayerManager::event_on_collision},
        {"PlayerManager.event_on_finish_collision", &PlayerManager::event_on_finish_collision},
        {"PlayerManager.event_on_revive", &PlayerManager::event_on_revive},
        {"PlayerManager.event_on_finish_lane_collision", &PlayerManager::event_on_finish_lane_collision},
        {"BoostersManager.event_claimed_breaker", &BoostersManager::event_claimed_breaker},
        {"SkinsManager.event_ornament_changed", &SkinsManager::event_ornament_changed},
        {"Monetization_System.OnReward", &Monetization_System::OnReward},
        {"Monetization_System.OnRewardFail", &Monetization_System::OnRewardFail},
    };
}

vt::TraceLine PrefsWriteLine(const std::string& key, const vt::Prefs::Value& v,
                             const std::optional<std::string>& failure) {
    vt::TraceLine line(failure ? "prefs_error" : "prefs");
    line.Add("key", key);
    // Any value that is not an int is read as a string; std::get throws if it is neither.
    if (std::holds_alternative<int>(v)) line.Add("value", std::get<int>(v));
    else line.Add("value", std::get<std::string>(v));
    if (failure) line.Add("error", *failure);
    return line;
}

void TraceServices(vt::RecordingServices& services, const vt::Function<void(const std::string&)>& emit) {
    // Drops the first and last characters, the braces of the object: {"a":1} becomes "a":1. `emit`
    // is copied in, since the observers stay on the services after this call returns.
    auto object = [emit](const std::string& json) {
        if (json.size() >= 2) emit(json.substr(1, json.size() - 2));
    };
    services.analytics.observer = [object](const vt::AnalyticsRecord& r) { object(vt::ToJson(r)); };
    services.leaderboard.observer = [object](const vt::LeaderboardRecord& r) {
        // Other leaderboard calls are left out of the trace.
        if (r.call == vt::LeaderboardRecord::Call::ReportScore) object(vt::ToJson(r));
    };
    services.vibration.observer = [object](const vt::VibrationRecord& r) { object(vt::ToJson(r)); };
    services.urls.observer = [object](const vt::UrlRecord& r) { object(vt::ToJson(r)); };
    services.share.observer = [object](const vt::ShareRecord& r) { object(vt::ToJson(r)); };
}



}  // namespace Vantrel::app
