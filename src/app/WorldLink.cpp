/*
 * Carries the world board's state from one session of the front end to the next: a ticket seeds a
 * session, and the first run to end in it is handed to the board with that ticket. Prepare takes
 * the ticket and resets the flags, RunEnded posts and starts a wait, and AfterFrame polls until
 * the player goes on. Ticket, flags and level live in the link and so outlast a GameSession, while
 * rankLabel_ points into the scene and is renewed by Attach. ForOptions builds the link from the
 * command line's options, with its files beside the preferences.
 */
#include "app/WorldLink.h"
#include "platform/core/Function.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "app/Press.h"
#include "app/Replay.h"
#include "game/content/GameScene.h"
#include "game/content/WorldValues.h"
#include "game/flow/GameManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Toast.h"
#include "game/screens/WorldScreens.h"
#include "platform/core/StandardStreams.h"
#include "platform/storage/AtomicFile.h"

namespace Vantrel::app {

namespace {

// The queue file is a few replays; anything far larger is not ours.
constexpr std::streamsize kMaxQueueFileBytes = std::streamsize(4) << 20;

// An active menu is not enough: it must also be taking input, which its cg_input shows by blocking
// raycasts. A missing menu or cg_input counts as not showing.
bool StartMenuShowing() {
    MenuManager* menu = MenuManager::instance;
    return menu && menu->node()->ActiveInHierarchy() && menu->cg_input && menu->cg_input->blocksRaycasts;
}

}  // namespace

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// board_ is handed http_.get() and account_, so the class has to go on declaring both before it:
// members are built in the order of declaration, whatever this list says.
WorldLink::WorldLink(std::unique_ptr<vt::IHttp> http, vt::Prefs account, WorldBoard::QueueStore queue,
                     vt::Function<int64_t()> nowMs)
    : http_(std::move(http)), account_(std::move(account)), board_(http_.get(), account_, std::move(queue), std::move(nowMs)) {}

WorldLink::~WorldLink() {
    *alive_ = false;
    // Nothing more is delivered: the worker stops before the board it would answer goes.
    http_.reset();
}

// Null has two meanings: no scores option, which leaves *error untouched, or a client that could
// not be opened, for which OpenHttpClient was given error.
std::unique_ptr<WorldLink> WorldLink::ForOptions(const Options& o, std::string* error) {
    if (!o.scores) return nullptr;
    std::unique_ptr<vt::IHttp> http = vt::OpenHttpClient(*o.scores, error);
    if (!http) return nullptr;
    const std::filesystem::path given = o.prefs ? std::filesystem::path(*o.prefs) : vt::Prefs::DefaultPath();
    std::error_code ec;
    // Links are followed so that the two files land beside the real preferences file. The weak
    // form is used because that file may not exist yet.
    std::filesystem::path prefs = std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec), ec);
    if (ec) prefs = given;
    const std::filesystem::path folder = prefs.parent_path();
    const std::filesystem::path accountFile = folder / kWorldAccountFile;
    vt::Prefs account = vt::Prefs::OpenFile(accountFile, vt::StandardError(), "the world board's account");
    // The token is the player's key: its file is the player's alone to read. Made so before
    // the token's first save (a save keeps the file's permission bits), and kept so.
    account.SetWriteObserver([accountFile](const std::string& key, const vt::Prefs::Value&) {
        if (key != "token") return;
        std::error_code ec;
        if (!std::filesystem::exists(accountFile, ec)) {
            // O_EXCL makes the open fail if the file has appeared since the check, and mode 0600
            // applies from the moment of creation, with no wider moment before it.
            const int fd = ::open(accountFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const char empty[] = "{}\n";
                // Writes the three characters of an empty JSON object and its newline; the minus
                // one leaves out the literal's closing NUL.
                if (::write(fd, empty, sizeof empty - 1) < 0) {
                }
                ::close(fd);
            }
        } else {
            std::filesystem::permissions(accountFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
        }
    });
    const std::filesystem::path queueFile = folder / kWorldQueueFile;
    WorldBoard::QueueStore queue;
    queue.load = [queueFile] {
        std::ifstream in(queueFile, std::ios::binary);
        std::string text;
        if (!in) return text;
        // The buffer starts at the full 4 MiB and is then cut to what was read, so no more than
        // that is ever taken in. A missing file gives an empty text.
        text.resize(size_t(kMaxQueueFileBytes));
        in.read(text.data(), kMaxQueueFileBytes);
        text.resize(size_t(in.gcount()));
        return text;
    };
    queue.save = [queueFile](const std::string& text) {
        if (auto failure = vt::WriteFileAtomically(queueFile, text))
            vt::StandardError() << "vantrel: cannot keep the runs waiting for the score server in '" << queueFile.string()
                      << "': " << *failure << "\n";
    };
    return std::make_unique<WorldLink>(std::move(http), std::move(account), std::move(queue), WallClockMs);
}

void WorldLink::Prepare(GameSession& session) {
    level_ = session.StoredLevel();
    ticket_ = board_.TakeTicket(level_);
    // The seed must be in place before gameplay draws from its stream. The ticket stays in ticket_
    // because RunEnded posts with it.
    if (ticket_) session.SeedGameplay(ticket_->seed);
    firstRunOver_ = false;
    awaitingGoOn_ = false;
    Attach(session);
}

void WorldLink::Attach(GameSession& session) {
    const content::UiParts& ui = session.scene->ui;
    if (ui.worldTab) {
        ui.worldTab->board = &board_;
        std::weak_ptr<bool> alive = alive_;
        if (canWatch) ui.worldTab->onWatch = [this, alive](long long run) {
            board_.FetchReplay(run, [this, alive](std::optional<std::string> bytes) {
                if (alive.expired()) return;
                // Kept until the front end collects it with TakeWatch; a later download replaces
                // one not yet collected.
                if (bytes) watch_ = std::move(*bytes);
                else Toast::Show(content::world::kReplayMissing);
            });
        };
    }
    if (ui.nameScreen) ui.nameScreen->board = &board_;
    // Assigned even when null, so that no pointer to an earlier scene's label stays behind.
    rankLabel_ = ui.worldRank;
    if (rankLabel_) rankLabel_->board = &board_;
}

void WorldLink::RunEnded(const ReplayRecorder& recorder, const RunRecord& run) {
    // Set for every run that ends, posted or not: a later run without a ticket can still lead to a
    // fresh session.
    awaitingGoOn_ = true;
    if (firstRunOver_) return;
    firstRunOver_ = true;
    if (!ticket_) return;
    // Read before the run is handed over, so that the count is the one from before this post.
    if (rankLabel_) rankLabel_->awaitedAfter = board_.Answers();
    board_.RunEnded(*ticket_, recorder.Replay(run));
}

bool WorldLink::AfterFrame(GameSession& session, ReplayRecorder* recorder, bool* autostart) {
    // The game-over screen's result with its replay button: the offer to continue is over.
    if (recorder && !firstRunOver_ && ticket_ && recorder->LossPending() && CanPress(session.world, "btn_replay"))
        recorder->SettleLoss();
    level_ = session.StoredLevel();
    board_.Update(level_);
    if (!awaitingGoOn_) return false;
    const bool nextRun = GameManager::inGame;
    // The player is still on the game-over screen; awaitingGoOn_ stays set and the next frame asks
    // again.
    if (!nextRun && !StartMenuShowing()) return false;
    // The moment the player goes on: a new session only with a ticket in hand, else play on.
    awaitingGoOn_ = false;
    // The wait was ended first, so without a ticket the question rests until another run ends.
    if (!board_.HasTicket(level_)) return false;
    if (autostart) *autostart = nextRun;
    return true;
}

void WorldLink::Settle(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Update, not only Deliver: a name just given still fetches the ticket the next launch starts from.
    board_.Update(level_);
    // Polls every 5 ms while requests are pending. The steady clock keeps a change of the system
    // time from stretching or cutting the wait, and with zero seconds the loop is skipped.
    while (http_ && http_->Pending() > 0 && std::chrono::steady_clock::now() < until) {
        board_.Update(level_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (http_) http_->Deliver();
    account_.Flush();
}

std::optional<std::string> WorldLink::TakeWatch() {
    std::optional<std::string> w = std::move(watch_);
    // Moving from an optional leaves it engaged, so without the reset the next call would return a
    // leftover string instead of nothing.
    watch_.reset();
    return w;
}

}  // namespace Vantrel::app
