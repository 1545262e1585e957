// The game in a browser: the real scene on a WebGL canvas, run by the page's animation frames,
// steered by touch or mouse, heard through Web Audio, remembered in localStorage.
//
// The page's query string: ?seed=N (the random seed; without it, the clock's), ?trace=1 (the headless runner's JSON-lines
// trace on the console, one console.log per line), ?autoplay=MODE and ?autostart=1 (as the
// runner's options; the frame benchmark uses them), ?scores=URL (the score server; without
// it, the page's own origin when the page carries <meta name="vantrel-scores"> and the origin
// answers GET /v1/board as the score server does).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Press.h"
#include "app/Replay.h"
#include "app/WorldLink.h"
#include "game/content/ReplayMark.h"
#include "game/content/WorldValues.h"
#include "game/screens/Toast.h"
#include "game/content/Haptics.h"
#include "game/content/ProgressMerge.h"
#include "game/content/Recipes.h"
#include "game/flow/GameManager.h"
#include "platform/core/Lines.h"
#include "platform/core/Trace.h"
#include "platform/render/Font.h"
#include "platform/render/SceneRenderer.h"
#include "platform/web/Audio.h"
#include "platform/web/GlRenderer.h"
#include "platform/web/Fetch.h"
#include "platform/web/Links.h"
#include "platform/web/Page.h"
#include "platform/web/Store.h"
#include "game/player/Controller.h"
#include "game/services/LocalLeaderboard.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace Vantrel;
using namespace Vantrel::app;

// Outside the letterbox column, and behind the scene.
constexpr vt::Rgba8 kBars{0, 0, 0, 255};
constexpr vt::Rgba8 kBackground{16, 18, 28, 255};

EM_JS(char*, vt_web_query, (const char* name), {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1, p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// The score server marks the page it serves with <meta name="vantrel-scores">; a plain static
// copy of the site has no such mark and asks no server anything.
EM_JS(int, vt_web_served_by_scores, (), { return document.querySelector('meta[name="vantrel-scores"]') ? 1 : 0; });
EM_JS(int, vt_web_font_size, (), { return Module.vtFont ? Module.vtFont.length : 0; });
EM_JS(void, vt_web_font_copy, (unsigned char* out), { HEAPU8.set(Module.vtFont, out); Module.vtFont = null; });
EM_JS(void, vt_web_log, (const char* line), { console.log(UTF8ToString(line)); });
EM_JS(void, vt_web_error, (const char* line), { console.error(UTF8ToString(line)); });
EM_JS(void, vt_web_warning, (const char* line), { console.warn(UTF8ToString(line)); });
EM_JS(void, vt_web_first_frame, (), { if (Module.onFirstFrame) Module.onFirstFrame(); });
// One call of vt_web_idle in a task of its own when the page is idle (within a second, even
// on a page whose frames leave no idle time); without requestIdleCallback, after a short pause.
// One call of vt_web_start_step in a task of its own, as soon as the page has none waiting.
EM_JS(void, vt_web_next_task, (), {
    if (!Module.vtNextTask) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () { Module._vt_web_start_step(); };
        Module.vtNextTask = channel.port2;
    }
    Module.vtNextTask.postMessage(0);
});
EM_JS(void, vt_web_request_idle, (), {
    var run = function () { Module._vt_web_idle(); };
    if (window.requestIdleCallback) requestIdleCallback(run, { timeout: 1000 });
    else setTimeout(run, 50);
});

// Text is baked at the size the largest of it (the title) is shown on this screen, so that it
// is as sharp as the pictures; smaller text is drawn from the atlas's mipmaps. The base size
// suits the 1920 pixels of height the screens are laid out for, where the title is drawn at
// about one and a half times it; a phone's screen is taller in device pixels.
float TextPixelHeight(int screenHeight) {
    // At most 144: beyond, the atlas doubles to 2048 x 2048 (16 MB), too much to fill and
    // upload on a slow phone for the last third of sharpness.
    constexpr float kLayoutHeight = 1920, kLargestText = 1.5f, kMost = 144;
    const float base = vt::SceneRenderer::kTextPixelHeight;
    return std::clamp(base * kLargestText * float(screenHeight) / kLayoutHeight, base, kMost);
}

std::optional<std::string> Query(const char* name) {
    char* raw = vt_web_query(name);
    if (!raw) return std::nullopt;
    std::string v(raw);
    std::free(raw);
    return v;
}


// What the game warns of, one console warning a line.
class ConsoleLines final : public vt::LineSink {
public:
    void Line(std::string_view line) override { vt_web_warning(std::string(line).c_str()); }
};

// Short steps go several into one task, while it stays short on this machine: a task is its
// budget and one more step, and the budget is half of a quarter of the 50 ms that make a task
// long, so that a phone four times slower than the machine measured still gets tasks under that.
constexpr double kTaskBudgetMs = 6;

// A texture goes to the GPU in steps of about this many pixels (each premultiplied, copied and
// handed to WebGL: a few ms on a slow phone), after a step that paints it.
constexpr int kUploadPixelsPerStep = 1 << 17;

struct Frames {
    double firstFrameMs = -1;  // performance.now() when the first frame was drawn
    long long count = 0;
    double cpuMsTotal = 0, cpuMsMax = 0;  // step + build + GL submission, per frame
    int drawCalls = 0;
};

class WebGame {
public:
    enum class Progress { Going, Ready, Failed };
    void Start();
    Progress Continue();
    void Frame();
    void Step() {
        StepWorld();
        BuildList();
    }
    void StepWorld();
    void BuildList();
    void Present();
    std::optional<vt::RectF> ElementRect(std::string_view name);
    const Frames& Stats() const { return stats_; }
    void Idle();
    void RequestIdle();
    void FlushPrefs() {
        if (session_) session_->prefs.Flush();
    }
    // The page may never run again: what is stored is saved, and a lost run still waiting for
    // a continue is kept as it stands (a continue later makes a run of its own).
    void Settle() {
        FlushPrefs();
        if (recorder_) recorder_->Close();
    }
    vt::web::Page page;

private:
    void Emit(const std::string& members);
    void TraceControl();
    // Unbuilt, the scene's activation is left to a step of its own.
    void MakeSession(bool build = true) {
        BeginSession(false);
        FinishSession(build);
    }
    // In parts, the scene is left to GameSession::MakeSome before FinishSession.
    void BeginSession(bool inParts);
    void FinishSession(bool build);
    bool Open();
    void OpenWorld(const std::string& base);
    void WorldAfterFrame();
    void MakeWatchedSession();
    void CloseSession();
    // Between frames: the leaderboard's watch buttons and the watched run's close button.
    void SwitchIfAsked();

    vt::web::Store store_;
    vt::web::Store boardStore_{"vantrel.leaderboard", "leaderboard"};
    // The world board: the account in its own record, the unsent runs in another; the probe
    // asks the page's origin whether it is a score server.
    vt::web::Store worldStore_{"vantrel.world", "world board account"};
    std::unique_ptr<vt::web::FetchHttp> probe_;
    std::unique_ptr<WorldLink> link_;
    std::unique_ptr<GameSession> session_;
    // Every run is recorded; the best and the board's places are kept in the page's storage.
    vt::web::StorageShelf shelf_;
    ConsoleLines warnings_;
    std::optional<KeptRuns> kept_;
    std::unique_ptr<ReplayRecorder> recorder_;
    WatchRequests requests_;
    std::optional<ReplaySetup> watched_;  // the run being watched, while one is
    std::optional<TraceSinks> sinks_;  // with ?trace=1
    std::unique_ptr<vt::web::UrlOpener> links_;
    std::unique_ptr<vt::web::ShareSheet> share_;
    std::unique_ptr<vt::web::Vibration> vibration_;
    std::optional<bool> copied_;  // the clipboard's answer to a share, shown at the next frame
    std::optional<std::string> saveFailure_;  // why the latest save of the preferences was refused
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<vt::web::GlRenderer> gl_;
    vt::web::Audio audio_;
    vt::SceneRenderer scene_;
    vt::DrawList list_;
    std::vector<vt::web::PageEvent> events_;
    bool trace_ = false;
    float tracedCarrierX_ = 0;
    double lastCarrierTrace_ = -1;
    double last_ = 0;
    bool firstFrame_ = true;
    bool soundMaker_ = false, audioOpen_ = false;
    bool paintAhead_ = false;  // the player has touched the page or a run has started
    bool idlePending_ = false;
    Options options_;
    bool pageOpen_ = false, listening_ = false, fontStarted_ = false, baked_ = false;
    std::unique_ptr<vt::FontBaking> bake_;
    vt::TextureRef atlas_;  // the font's, to upload before the first frame
    bool sessionMade_ = false, sessionReady_ = false, built_ = false, firstStepped_ = false, listed_ = false;
    double frameStart_ = 0;
    std::vector<vt::TextureRef> firstPictures_;  // the first frame's, not painted yet
    vt::TextureRef ahead_;  // the picture idle moments are painting and uploading, while one is
    Frames stats_;
};

void WebGame::Emit(const std::string& members) {
    if (!trace_) return;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "{\"t\":%.3f,", session_->world.clock.realtimeSinceStartup);
    vt_web_log((stamp + members + "}").c_str());
}

// The browser's own trace line, beside the runner's: where the finger has carried the ball,
// {"ev":"control","x":...} in world units, at most ten times a second while it moves.
void WebGame::TraceControl() {
    const Controller* c = Controller::instance;
    if (!c || !c->obj_drag) return;
    const float x = c->obj_drag->localPosition.x;
    const double now = session_->world.clock.realtimeSinceStartup;
    if (std::abs(x - tracedCarrierX_) < 0.01f || now - lastCarrierTrace_ < 0.1) return;
    tracedCarrierX_ = x;
    lastCarrierTrace_ = now;
    Emit(vt::TraceLine("control").Add("x", double(x)).Members());
}

// What the page asks for, read at once; the rest of the start is done by Continue.
void WebGame::Start() {
    std::string error;
    Options& o = options_;
    // Every visit plays a stack of its own; ?seed=N replays one.
    o.seed = ClockSeed();
    if (auto seed = Query("seed")) {
        if (auto parsed = ParseOptions({"--seed", *seed}, &error)) o.seed = parsed->seed;
        else vt_web_error(("vantrel: ?seed=" + seed->substr(0, 40) + " is not a whole number; the clock seeds this visit").c_str());
    }
    if (auto a = Query("autoplay")) {
        if (auto parsed = ParseOptions({"--autoplay", *a}, &error)) {
            o.autoplay = parsed->autoplay;
            o.loseAt = parsed->loseAt;
        }
    }
    o.autostart = Query("autostart") == std::optional<std::string>("1");
    if (auto scores = Query("scores")) {
        if (auto parsed = ParseOptions({"--scores", *scores}, &error)) OpenWorld(*parsed->scores);
        else vt_web_error(("vantrel: ?scores=" + scores->substr(0, 80) + " is not a server address; nothing is sent").c_str());
    } else if (vt_web_served_by_scores()) {
        // Served by the score server itself, which says so in the page: its own origin. The
        // board is asked once first, so that a page copied elsewhere stays as it always was.
        probe_ = std::make_unique<vt::web::FetchHttp>("");
        probe_->Send({"GET", "/v1/board?limit=1", "", ""}, [this](const vt::HttpResponse& r) {
            if (r.status == 200 && WorldBoard::ParseBoard(r.body)) OpenWorld("");
        });
    }
    trace_ = Query("trace") == std::optional<std::string>("1");
}

// The page's WebGL context, its input and size, the renderer and the font's start, one step
// each. False when the game cannot
// run here (said on the console).
bool WebGame::Open() {
    std::string error;
    if (!pageOpen_) {
        if (!page.Open("#game", &error)) {
            vt_web_error(("vantrel: " + error).c_str());
            return false;
        }
        pageOpen_ = true;
        return true;
    }
    if (!listening_) {
        page.Listen("vantrel.tab");
        listening_ = true;
        return true;
    }
    if (!gl_) {
        gl_ = std::make_unique<vt::web::GlRenderer>();  // linked once the font is baked
        return true;
    }
    fontStarted_ = true;
    options_.screenW = page.VirtualWidth();
    options_.screenH = page.VirtualHeight();
    const int fontBytes = vt_web_font_size();
    if (fontBytes > 0) {
        std::vector<unsigned char> data(static_cast<size_t>(fontBytes));
        vt_web_font_copy(data.data());
        bake_ = vt::FontBaking::Begin(std::move(data), TextPixelHeight(page.VirtualHeight()), &error);
        if (!bake_) vt_web_error(("vantrel: " + error + "; text is not drawn").c_str());
    } else {
        vt_web_error("vantrel: the font did not load; text is not drawn");
    }
    return true;
}

// The rest of the start, one short task at a time so that a slow phone's page never stops for
// long: the page and WebGL, the font a few glyphs per step and its atlas, then the game, then
// the pictures of its first frame one by one. Ready once the first frame is drawn.
WebGame::Progress WebGame::Continue() {
    constexpr int kGlyphsPerTask = 8;
    if (!fontStarted_) return Open() ? Progress::Going : Progress::Failed;
    if (bake_) {
        if (!baked_) {
            baked_ = bake_->Step(kGlyphsPerTask);
        } else {
            auto font = bake_->Finish();  // in a step of its own
            if (font) atlas_ = font->Atlas();
            scene_.SetFont(std::move(font));
            bake_.reset();
        }
        return Progress::Going;
    }
    if (!gl_->Link()) {
        vt_web_error("vantrel: WebGL shaders failed; see the warning above");
        return Progress::Failed;
    }
    if (atlas_) {
        // Uploaded (with its mipmaps) in steps of its own, not in the first frame's: at several
        // MB it is the largest texture of all.
        if (gl_->PrepareSome(atlas_->id, kUploadPixelsPerStep)) atlas_.reset();
        return Progress::Going;
    }
    if (probe_ && !link_) probe_->Deliver();
    if (!session_) {
        BeginSession(true);
        return Progress::Going;
    }
    if (!sessionMade_) {
        sessionMade_ = session_->MakeSome();
        return Progress::Going;
    }
    if (!sessionReady_) {
        sessionReady_ = true;
        FinishSession(false);
        return Progress::Going;
    }
    if (!built_) {
        built_ = session_->world.BuildSceneSome();
        if (built_) scene_.Reserve(session_->world, list_);  // before the first frame
        return Progress::Going;
    }
    if (!firstStepped_) {
        // The first frame's step, then its draw list; it is drawn once the pictures it shows
        // are painted.
        firstStepped_ = true;
        last_ = emscripten_get_now();
        StepWorld();
        return Progress::Going;
    }
    if (!listed_) {
        listed_ = true;
        BuildList();
        firstPictures_ = UnpaintedIn(list_);
        std::reverse(firstPictures_.begin(), firstPictures_.end());
        return Progress::Going;
    }
    if (!firstPictures_.empty()) {
        if (gl_->PrepareSome(firstPictures_.back()->id, kUploadPixelsPerStep)) firstPictures_.pop_back();
        return Progress::Going;
    }
    Present();
    return Progress::Ready;
}

void WebGame::OpenWorld(const std::string& base) {
    vt::Prefs account = worldStore_.Load();
    account.SetSaver([this](const vt::Prefs& p) {
        if (!page.Elsewhere()) worldStore_.Save(p);
    });
    WorldBoard::QueueStore queue{[] { return vt::web::LocalGet("vantrel.worldQueue").value_or(""); },
                                 [](const std::string& text) { vt::web::LocalSet("vantrel.worldQueue", text); }};
    link_ = std::make_unique<WorldLink>(std::make_unique<vt::web::FetchHttp>(base), std::move(account), std::move(queue),
                                        WallClockMs);
    // A session already playing gets the tabs at once; its runs are posted from the next one on.
    if (session_) link_->Attach(*session_);
}

// Between frames: the world board's answers, and with a fresh ticket the run the player goes
// on to starts a session of its own (see WorldLink).
void WebGame::WorldAfterFrame() {
    if (probe_ && !link_) probe_->Deliver();
    if (!link_ || !session_) return;
    if (watched_) {
        link_->Tick();
        return;
    }
    // A world run downloaded to be watched: played like a kept one.
    if (std::optional<std::string> bytes = link_->TakeWatch()) {
        std::string error;
        std::optional<ReplaySetup> next = OpenReplay(std::move(*bytes), &error);
        if (!next) {
            vt_web_error(("vantrel: cannot play the world board's run: " + error).c_str());
            Toast::Show(content::world::kReplayMissing);
            return;
        }
        CloseSession();
        watched_ = std::move(next);
        MakeWatchedSession();
        if (audioOpen_) audio_.Rebind(session_->world.audio);
        last_ = emscripten_get_now();
        Emit(vt::TraceLine("watch").Add("playing", true).Members());
        return;
    }
    bool autostart = false;
    if (!link_->AfterFrame(*session_, recorder_.get(), &autostart)) return;
    CloseSession();
    MakeSession();
    if (audioOpen_) audio_.Rebind(session_->world.audio);
    last_ = emscripten_get_now();
    if (autostart) session_->AutostartOnce();
}

void WebGame::BeginSession(bool inParts) {
    const Options& o = options_;
    store_.SetMergeRule(MergeStoredProgress);
    boardStore_.SetTextForm(LocalLeaderboard::StoredForm());
    if (inParts) session_ = std::make_unique<GameSession>(o, store_.Load(), boardStore_.Load(), GameSession::InParts{});
    else session_ = std::make_unique<GameSession>(o, store_.Load(), boardStore_.Load());
}

void WebGame::FinishSession(bool build) {
    const Options& o = options_;
    vt::World& world = session_->world;
    // Seeded from the world board's ticket in hand, before the recorder below keeps the seed.
    if (link_) link_->Prepare(*session_);
    bot_ = std::make_unique<Autoplay>(o.autoplay, o.loseAt, *session_->scene, world);

    if (trace_) sinks_.emplace([this](const std::string& members) { Emit(members); });
    // Saved behind, by the desktop's rule: what the player was shown at the end of its frame,
    // the counters of play at most every few seconds, everything when the page is hidden;
    // never a localStorage write in every frame of play. A tab another one has taken the game
    // from saves nothing: the other tab's record is the newer one. Each write is traced as
    // kept, or as refused when this tab cannot save.
    session_->prefs.SetSaver([this](const vt::Prefs& prefs) {
        saveFailure_ = page.Elsewhere() ? std::optional<std::string>("another tab plays now") : store_.Save(prefs);
    });
    session_->leaderboardStore.SetWriteObserver([this](const std::string&, const vt::Prefs::Value&) {
        if (!page.Elsewhere()) boardStore_.Save(session_->leaderboardStore);
    });
    if (trace_)
        session_->TraceTo([this](const std::string& members) { Emit(members); }, [this] {
            return page.Elsewhere() ? std::optional<std::string>("another tab plays now") : saveFailure_;
        });

    // The browser acts on each request, then the recorder traces it.
    auto& services = session_->services;
    links_ = std::make_unique<vt::web::UrlOpener>(std::vector<std::string>{"http", "https"}, &services.urls);
    share_ = std::make_unique<vt::web::ShareSheet>(&services.share);
    vt::web::ShareSheet::onCopied = [this](bool copied) { copied_ = copied; };
    vt::web::Vibration::Patterns patterns;
    for (const content::Haptic& h : content::kHaptics) patterns.push_back({std::string(h.kind), h.pattern});
    vibration_ = std::make_unique<vt::web::Vibration>(std::move(patterns), &services.vibration);
    world.services.urls = links_.get();
    world.services.share = share_.get();
    world.services.vibration = vibration_.get();

    kept_.reset();
    kept_.emplace(shelf_, warnings_);
    OfferWatch(*session_, *kept_, requests_);
    recorder_ = std::make_unique<ReplayRecorder>(*session_);
    recorder_->onRunEnded = [this](const RunRecord& r) {
        // The world board's link may come in after the session started (the origin's answer).
        if (link_) link_->RunEnded(*recorder_, r);
        kept_->Keep(r, *recorder_, *session_);
        if (trace_)
            Emit(vt::TraceLine("run_recorded")
                     .Add("score", r.score)
                     .Add("level", r.level)
                     .Add("result", r.finished ? "finished" : "lost")
                     .Add("frames", (long long)r.frames)
                     .Add("digest", r.header.String("digest").value_or(""))
                     .Members());
    };
    if (build) session_->Build();
}

// A kept run, watched: its stored values in memory only, its presses open nothing, and the
// page's touches reach only its close button.
void WebGame::MakeWatchedSession() {
    session_ = WatchSession(*watched_, requests_);
}

void WebGame::CloseSession() {
    if (recorder_) recorder_->Close();
    recorder_.reset();
    bot_.reset();
    if (session_) session_->prefs.Flush();
    session_.reset();
}

void WebGame::SwitchIfAsked() {
    const bool toWatch = requests_.watch && !watched_ && kept_;
    if (!toWatch && !(requests_.close && watched_)) return;
    const WatchRequests asked = requests_;
    requests_ = {};
    std::optional<ReplaySetup> next;
    if (toWatch) {
        std::string error;
        next = OpenWatched(*kept_, asked, &error);
        if (!next) {
            vt_web_error(("vantrel: cannot play the kept run: " + error).c_str());
            return;
        }
    }
    CloseSession();
    watched_ = std::move(next);
    if (watched_) MakeWatchedSession();
    else MakeSession();
    if (soundMaker_) audio_.Rebind(session_->world.audio);
    last_ = emscripten_get_now();
    vt::TraceLine line("watch");
    line.Add("playing", bool(watched_));
    if (asked.score && watched_) line.Add("score", (long long)*asked.score);
    Emit(line.Members());
}

void WebGame::Frame() {
    Step();
    Present();
    SwitchIfAsked();
    WorldAfterFrame();
}

// Input and one step of the world.
void WebGame::StepWorld() {
    const double start = frameStart_ = emscripten_get_now();
    vt::World& world = session_->world;
    page.Resize();
    // The screen follows the page's shape at once; the screens lay themselves out anew. A
    // watched run keeps the shape it was recorded in.
    if (!watched_ && (world.screen.width != page.VirtualWidth() || world.screen.height != page.VirtualHeight()))
        world.screen = {page.VirtualWidth(), page.VirtualHeight()};
    audio_.SetMuted(page.Covered());
    events_.clear();
    page.TakeEvents(events_);
    bool touched = false;
    for (const vt::web::PageEvent& e : events_) {
        // A watched run hears only its close button (see GameSession::Input).
        session_->Input(e);
        if (e.type == vt::web::PageEvent::Type::PointerDown) touched = true;
        const bool focus = e.type == vt::web::PageEvent::Type::FocusGained;
        if (!watched_ && trace_ && (focus || e.type == vt::web::PageEvent::Type::FocusLost))
            Emit(vt::TraceLine("focus").Add("value", focus).Members());
    }

    const double dt = session_->FrameStep((start - last_) / 1000.0, firstFrame_);
    last_ = start;

    if (copied_) {
        ShowShareCopied(*copied_);  // the desktop's notice
        copied_.reset();
    }

    if (!paintAhead_ && !firstFrame_ && (touched || GameManager::inGame)) {
        paintAhead_ = true;
        RequestIdle();
    }

    if (watched_) {
        StepRecorded(world, *watched_->reader);  // run out, the last frame stays on screen
    } else {
        bot_->BeforeFrame();
        session_->FollowClock();
        if (recorder_) recorder_->BeforeStep(dt);
        world.Step(dt);
        if (recorder_) recorder_->AfterStep();
        session_->AutostartAfterFrame();
    }

    if (trace_) TraceControl();
}

// The frame's draw list.
void WebGame::BuildList() {
    list_.Clear();
    scene_.Build(session_->world, list_);
}

void WebGame::Present() {
    gl_->Draw(list_, page.Box(), page.CanvasWidth(), page.CanvasHeight(), kBars, kBackground);

    const double cpu = emscripten_get_now() - frameStart_;
    ++stats_.count;
    stats_.cpuMsTotal += cpu;
    stats_.cpuMsMax = std::max(stats_.cpuMsMax, cpu);
    stats_.drawCalls = gl_->LastDrawCalls();
    if (firstFrame_) {
        firstFrame_ = false;
        stats_.firstFrameMs = last_ = emscripten_get_now();  // the pictures' tasks are no game time
        vt_web_first_frame();
        RequestIdle();
    }
}

void WebGame::RequestIdle() {
    if (idlePending_) return;
    idlePending_ = true;
    vt_web_request_idle();
}

// Pictures are painted the first time they are drawn; painted then, the pictures of a new level
// (its colours' bricks, glass and scenery) would stall the frame that starts it. So idle
// moments paint and upload the rest ahead, oldest first, a picture's painting in one task and
// its upload in a few more, until none is left: from the player's first touch or the first run
// on, while the first level is played, not while the start menu waits for that touch. A
// picture can take a slow phone a quarter of a second, and the menu's first tap must not wait
// behind it; the first frame's pictures are painted already.
void WebGame::Idle() {
    idlePending_ = false;
    // The sound first: the worker that makes the clips at once, out of the way of the first
    // frame, so that they are ready when the output opens.
    if (!soundMaker_) {
        soundMaker_ = true;
        audio_.StartMaker(session_->world.audio, Recipes::GameClipsAudibleFirst());
        RequestIdle();
        return;
    }
    if (!paintAhead_) return;  // Step asks again at the first touch or run
    // The output only once the player has touched the page (or a run started): opening an
    // audio context takes a slow phone up to a tenth of a second, and a browser lets it play
    // only after a touch anyway.
    if (!audioOpen_) {
        audioOpen_ = true;
        audio_.OpenOutput();  // without Web Audio, silent for good
        RequestIdle();
        return;
    }
    // Several steps while the task stays short (see vt_web_start_step): one step a task, the
    // pictures would come in more slowly than a level is played.
    const double start = emscripten_get_now();
    do {
        if (!ahead_) ahead_ = vt::Textures::OldestUnpainted();
        if (!ahead_) return;
        if (gl_->PrepareSome(ahead_->id, kUploadPixelsPerStep)) ahead_.reset();
    } while (emscripten_get_now() - start < kTaskBudgetMs);
    RequestIdle();
}

std::optional<vt::RectF> WebGame::ElementRect(std::string_view name) {
    if (!session_) return std::nullopt;
    // As the game hit-tests it: what a thumb has to find.
    vt::World& world = session_->world;
    vt::Node* node = vt::ui::UiSystem::Find(world, name);
    if (!node) return std::nullopt;
    return world.ui().ScreenRect(world, *node, vt::ui::UiSystem::Area::Hit);
}

WebGame* gGame = nullptr;

void RunFrame() { gGame->Frame(); }

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_start_step() {
    // Steps are short; several go into one task while it stays short on this machine.
    const double start = emscripten_get_now();
    using Progress = WebGame::Progress;
    Progress p = Progress::Going;
    while ((p = gGame->Continue()) == Progress::Going && emscripten_get_now() - start < kTaskBudgetMs) {}
    if (p == Progress::Failed) return;
    if (p == Progress::Going) {
        vt_web_next_task();
        return;
    }
    // Played at once, so the game takes the loss of focus (and pauses) before it is frozen.
    gGame->page.onHidden = [] {
        gGame->Frame();
        gGame->Settle();  // a hidden page may never run again
    };
    emscripten_set_main_loop(RunFrame, 0, false);
}

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_idle() {
    if (gGame) gGame->Idle();
}

// For the page and its tests: the rectangle of a visible UI element in CSS pixels of the
// page (x, y, width, height into `out`); 0 when it is hidden or unknown.
extern "C" EMSCRIPTEN_KEEPALIVE int vt_web_element_rect(const char* name, float* out) {
    if (!gGame) return 0;
    auto r = gGame->ElementRect(name);
    if (!r) return 0;
    const vt::web::Page& page = gGame->page;
    // world.screen pixels (y down) -> canvas pixels -> CSS pixels.
    const vt::Vec2 a = page.Box().VirtualToCanvas({r->x, r->y});
    const vt::Vec2 b = page.Box().VirtualToCanvas({r->x + r->w, r->y + r->h});
    const float k = float(1.0 / page.PixelRatio());
    out[0] = a.x * k;
    out[1] = a.y * k;
    out[2] = (b.x - a.x) * k;
    out[3] = (b.y - a.y) * k;
    return 1;
}

// Frame figures for the benchmark and the tests: [first frame ms, frames, mean cpu ms, max cpu
// ms, draw calls, 1 while some picture is not painted yet].
extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_frame_stats(double* out) {
    if (!gGame) return;
    const Frames& f = gGame->Stats();
    out[0] = f.firstFrameMs;
    out[1] = double(f.count);
    out[2] = f.count ? f.cpuMsTotal / double(f.count) : 0;
    out[3] = f.cpuMsMax;
    out[4] = f.drawCalls;
    out[5] = vt::Textures::OldestUnpainted() ? 1 : 0;
}

int main() {
    static WebGame game;
    gGame = &game;
    // Everything else in short tasks of their own: this one also compiled and started the
    // program.
    game.Start();
    vt_web_next_task();
    return 0;
}
