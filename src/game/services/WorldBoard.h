// The world leaderboard's client: the player's name and key on the score server, a ticket
// kept in hand for the next run, the runs posted (and those that could not be, queued for a
// later try), and the board itself. It lives across sessions (the front end owns it) and does
// nothing at all without a server: no request, no screen, no stored file.
//
// Every request goes through vt::IHttp and every answer comes back between frames, so no
// call here ever waits. The token is kept in the account store only: never traced, never
// logged, never shown.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Function.h"
#include "platform/core/Trace.h"
#include "platform/services/Http.h"
#include "platform/storage/Prefs.h"

namespace Vantrel {

class WorldBoard {
public:
    struct Ticket {
        std::string id;
        uint32_t seed = 0;
        int level = 1;
        int64_t issuedAt = 0, expiresAt = 0;  // ms since the Unix epoch
    };
    struct Entry {
        int rank = 0;
        int64_t id = 0, run = 0, score = 0;
        int level = 0;
        std::string name;
    };
    struct Board {
        std::vector<Entry> top, around;
        int64_t players = 0;
    };
    enum class BoardState { Unasked, Loading, Loaded, Unreachable };
    enum class NameState { Idle, Sending, Taken, Refused, Unreachable };

    // Where the queue of unsent runs is kept: the whole queue, one POST body per line.
    struct QueueStore {
        vt::Function<std::string()> load;
        vt::Function<void(const std::string&)> save;
    };

    // `http` null: the board is off (no server). `account` keeps the player and the ticket.
    WorldBoard(vt::IHttp* http, vt::Prefs& account, QueueStore queue, vt::Function<int64_t()> nowMs);
    WorldBoard(const WorldBoard&) = delete;

    bool Enabled() const { return http_ != nullptr; }
    bool Registered() const;
    int64_t PlayerId() const;
    std::string PlayerName() const;

    // Between frames: takes the answers in, asks for a ticket for `storedLevel` when none is
    // in hand, retries queued runs when their wait is over, saves the account.
    void Update(int storedLevel);

    // ---- The name -------------------------------------------------------------------
    // 3..16 ASCII letters, digits and spaces, no space at either end.
    static bool NameAllowed(std::string_view name);
    // Asks the server for the name; false (nothing sent) for a name NameAllowed refuses.
    bool Register(const std::string& name);
    NameState Naming() const { return naming_; }

    // ---- Tickets and runs ---------------------------------------------------------------
    // A ticket for `level` that is in hand and still fresh enough to start a run from.
    bool HasTicket(int level) const;
    // Takes it for a session about to start: it is used once, so it leaves the store.
    std::optional<Ticket> TakeTicket(int level);
    // A session started from `ticket` ended its first run: its replay is posted (or queued).
    void RunEnded(const Ticket& ticket, const std::string& replay);
    size_t Queued() const { return queue_.size(); }
    // The world rank the latest accepted run gave, and which post that was (counts up).
    std::optional<int> LastRank() const { return lastRank_; }
    int Answers() const { return answers_; }

    // ---- The board ------------------------------------------------------------------
    // Asks for the top and the player's neighbourhood, unless a fresh copy is in hand.
    void RefreshBoard(bool force = false);
    BoardState BoardStatus() const { return boardState_; }
    const Board& GetBoard() const { return board_; }
    // The player's own entry on the board, when it is there.
    std::optional<Entry> Own() const;
    // Downloads a posted run's replay; `done` gets the bytes, or nullopt.
    void FetchReplay(int64_t run, vt::Function<void(std::optional<std::string>)> done);

    // Parsers of the server's answers (exposed for tests); nullopt for anything malformed.
    static std::optional<Ticket> ParseTicket(std::string_view json);
    static std::optional<Board> ParseBoard(std::string_view json);

private:
    void Trace(const char* step, const vt::Function<void(vt::TraceLine&)>& more = {}) const;
    void AskTicket(int level);
    void SendHead();
    void SaveQueue();
    void LoadQueue();
    void StoreTicket(const std::optional<Ticket>& t);
    std::optional<Ticket> StoredTicket() const;

    vt::IHttp* http_;
    vt::Prefs& account_;
    QueueStore queueStore_;
    vt::Function<int64_t()> now_;

    NameState naming_ = NameState::Idle;
    bool ticketAsked_ = false;
    int64_t ticketRetryAt_ = 0, ticketWait_ = 0;
    std::vector<std::string> queue_;  // POST bodies, oldest first
    bool posting_ = false;
    int64_t postRetryAt_ = 0, postWait_ = 0;
    std::optional<int> lastRank_;
    int answers_ = 0;
    BoardState boardState_ = BoardState::Unasked;
    Board board_;
    int64_t boardAt_ = 0;
};

}  // namespace Vantrel
