// Where the score server keeps players, tickets, runs and the board: one interface, an
// embedded SQLite file for one machine and PostgreSQL for many servers sharing one database.
// Every method is safe to call from several threads at once. Failures of the database itself
// throw StoreError; what a caller can get wrong (a name taken, a ticket used) is an answer.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vantrel::app::scores {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Ticket {
    std::string id;
    int64_t player = 0;
    uint32_t seed = 0;
    int level = 1;
    int64_t issuedMs = 0, expiresMs = 0;
    bool used = false;
};

struct BoardEntry {
    int64_t rank = 0, id = 0;
    std::string name;
    int64_t score = 0, level = 0, run = 0;
};

struct Board {
    std::vector<BoardEntry> top, around;
    int64_t players = 0;
};

// A verified run to keep: the ticket it was played on is claimed in the same transaction.
struct RunToKeep {
    std::string ticket;
    int64_t player = 0;
    int64_t score = 0, level = 0;
    int64_t postedMs = 0;
    std::string replay;
};

struct Kept {
    enum class Outcome { Kept, TicketUsed, TicketExpired } outcome = Outcome::Kept;
    int64_t run = 0;
    int64_t rank = 0;  // the player's best's world rank after this run
};

class Store {
public:
    virtual ~Store() = default;

    // The new player's id, or nullopt when `nameKey` (the name folded to lower case) is taken.
    virtual std::optional<int64_t> AddPlayer(const std::string& name, const std::string& nameKey,
                                             const std::string& tokenHash, int64_t nowMs) = 0;
    virtual std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) = 0;

    // Also forgets a few tickets that expired before `forgetBeforeMs` (posting on one then
    // answers ticket_unknown instead of ticket_expired or ticket_used).
    virtual void AddTicket(const Ticket& ticket, int64_t forgetBeforeMs) = 0;
    virtual std::optional<Ticket> FindTicket(const std::string& id) = 0;

    // Claims the ticket (the player's own, unused, not expired at run.postedMs) and keeps the
    // run, updating the player's best when it beats it (a tie keeps the earlier run), all in
    // one transaction that is durable before this returns. Of two calls with one ticket, one
    // keeps its run and the other is told the ticket is used.
    virtual Kept KeepRun(const RunToKeep& run) = 0;

    // The best `limit` players and, for `around`, the player's best with up to `span` places
    // either side (empty when the player has no run on the board).
    virtual Board ReadBoard(int limit, std::optional<int64_t> around, int span) = 0;
    virtual std::optional<std::string> ReplayOf(int64_t run) = 0;

    // Fills an empty store with `players` made-up players, each with one run and no replay
    // bytes, scores drawn from `seed`: the board the load benchmark reads.
    virtual void Populate(int64_t players, uint64_t seed) = 0;
};

// Ranks are counted from counts kept per block of this many scores and, within a score, per
// block of this many runs: a rank reads at most a few thousand index entries however large
// the board. Fixed when a store is created (a store keeps its own); tests make them small.
struct Blocks {
    int64_t scores = 256, runs = 1024;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is a SQLite file path.
// Creates the schema when missing. Throws StoreError with one line when it cannot.
std::unique_ptr<Store> OpenStore(const std::string& where, Blocks blocks = {});
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Blocks blocks = {});
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, Blocks blocks = {});

// The default SQLite file: $XDG_DATA_HOME/vantrel-scores/scores.db, or under
// ~/.local/share when XDG_DATA_HOME is unset or empty.
std::string DefaultDatabasePath();

}  // namespace Vantrel::app::scores
