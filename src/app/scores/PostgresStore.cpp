// The shared store: PostgreSQL, so that several server instances behind one proxy keep one
// board. Commits wait for the database's own durable commit (its default). Every value goes
// as a parameter; the SQL text is fixed.
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "app/scores/Store.h"

namespace Vantrel::app::scores {

namespace {

// Lets a Result free its PGresult on every way out, exceptions included.
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// A parameter: text, or bytes sent as binary (the replay).
struct Param {
    std::string value;
    bool binary = false;
    // The constructors are left implicit so that a call to Exec can list strings and numbers side
    // by side. Numbers travel as decimal text, which PostgreSQL reads as the type the statement
    // expects.
    Param(std::string v) : value(std::move(v)) {}
    Param(const char* v) : value(v) {}
    Param(int64_t v) : value(std::to_string(v)) {}
    static Param Bytes(std::string v) {
        Param p(std::move(v));
        p.binary = true;
        return p;
    }
};

// libpq's messages run over several lines; an error here is one.
std::string OneLine(std::string what) {
    std::string out;
    for (size_t i = 0; i < what.size(); ++i) {
        if (what[i] == '\n' || what[i] == '\t') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += what[i];
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Runs one statement and has three outcomes: a result, null when a unique constraint refused the
// row, or a StoreError for other failures. Callers that insert under a unique key must test for
// null. Inside a transaction a violation also aborts the transaction, so statements after it fail
// until a rollback.
Result Exec(PGconn* c, const char* sql, const std::vector<Param>& params = {}, bool binaryResult = false) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        // The pointers lead into params, which outlives the call. For text parameters libpq
        // ignores the length and reads up to the NUL that std::string provides; for binary ones
        // the length counts, so a replay may contain zero bytes.
        values.push_back(p.value.data());
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    // No parameter types are given, so the server infers them from the SQL. That is why a
    // parameter whose use does not settle its type needs a cast in the statement.
    Result r(PQexecParams(c, sql, int(params.size()), nullptr, values.data(), lengths.data(), formats.data(),
                          binaryResult ? 1 : 0));
    // libpq returns a null result when it could not even send the command or ran out of memory;
    // that counts as a fatal error.
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string(state) == "23505") return nullptr;  // unique_violation: the caller's answer
        throw StoreError("postgresql: " + OneLine(PQerrorMessage(c)));
    }
    return r;
}

// Expects a column in text format. An SQL NULL arrives as an empty string and reads as 0.
int64_t Int(const Result& r, int row, int col) { return std::strtoll(PQgetvalue(r.get(), row, col), nullptr, 10); }
// Built from the reported length and not up to a NUL, so it also carries binary columns whole.
std::string Text(const Result& r, int row, int col) {
    return std::string(PQgetvalue(r.get(), row, col), size_t(PQgetlength(r.get(), row, col)));
}

// Run in this order inside the constructor's transaction: the lock comes first and lasts until the
// commit, and players comes before the tables that refer to it. IF NOT EXISTS leaves an existing
// table as it is, so editing a definition here does not change a database already set up. The
// check on k holds board_size to a single row, which carries the player count and the block sizes.
const char* const kSchema[] = {
    "SELECT pg_advisory_xact_lock(72150021)",  // two servers starting at once create it once
    "CREATE TABLE IF NOT EXISTS players(id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL,"
    " name_key TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE, created_ms BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tickets(id TEXT PRIMARY KEY, player BIGINT NOT NULL REFERENCES players(id),"
    " seed BIGINT NOT NULL, level BIGINT NOT NULL, issued_ms BIGINT NOT NULL, expires_ms BIGINT NOT NULL,"
    " used BOOLEAN NOT NULL DEFAULT false)",
    "CREATE INDEX IF NOT EXISTS tickets_expiry ON tickets(expires_ms)",
    "CREATE TABLE IF NOT EXISTS runs(id BIGSERIAL PRIMARY KEY, player BIGINT NOT NULL REFERENCES players(id),"
    " score BIGINT NOT NULL, level BIGINT NOT NULL, posted_ms BIGINT NOT NULL, replay BYTEA NOT NULL)",
    "CREATE TABLE IF NOT EXISTS best(player BIGINT PRIMARY KEY REFERENCES players(id), score BIGINT NOT NULL,"
    " run BIGINT NOT NULL, level BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS best_rank ON best(score DESC, run ASC)",
    "CREATE TABLE IF NOT EXISTS score_counts(score BIGINT PRIMARY KEY, n BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS score_blocks(block BIGINT PRIMARY KEY, n BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tie_blocks(score BIGINT NOT NULL, block BIGINT NOT NULL, n BIGINT NOT NULL,"
    " PRIMARY KEY (score, block))",
    "CREATE TABLE IF NOT EXISTS board_size(k INT PRIMARY KEY CHECK (k = 1), players BIGINT NOT NULL,"
    " score_block BIGINT NOT NULL, run_block BIGINT NOT NULL)",
};

// Ranks from counts kept per block of scores, per score and per block of runs within a score,
// and at most one block's index range: never a walk over the board.
const char* const kRankSql =
    "SELECT 1 + (SELECT COALESCE(SUM(n), 0) FROM score_blocks WHERE block > $3)"
    " + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE score > $1 AND score < ($3 + 1) * $5)"
    " + (SELECT COALESCE(SUM(n), 0) FROM tie_blocks WHERE score = $1 AND block < $4)"
    " + (SELECT COUNT(*) FROM best WHERE score = $1 AND run >= $4 * $6 AND run < $2)";
// A macro, so that it joins the literal that follows it at compile time; the space at the end
// separates the two. Entry reads these columns by position, so their order must change in both
// places together.
#define VT_ENTRY_COLS "SELECT b.player, p.name, b.score, b.level, b.run FROM best b JOIN players p ON p.id = b.player "
// A best enters (+1) or leaves (-1) the board's counts.
void Count(PGconn* c, const Blocks& blocks, int64_t score, int64_t run, int64_t delta) {
    // The three tables describe the rows of best at different grains and have to change in the
    // same transaction as best, or ranks drift. A count that falls to zero keeps its row, which
    // adds nothing to a sum.
    Exec(c, "INSERT INTO score_counts(score, n) VALUES ($1, $2) ON CONFLICT (score) DO UPDATE SET n = score_counts.n + EXCLUDED.n",
         {score, delta});
    // Whole-number division gives the block, the same way Rank computes it: with blocks of 100,
    // score 250 belongs to block 2.
    Exec(c, "INSERT INTO score_blocks(block, n) VALUES ($1, $2) ON CONFLICT (block) DO UPDATE SET n = score_blocks.n + EXCLUDED.n",
         {score / blocks.scores, delta});
    Exec(c, "INSERT INTO tie_blocks(score, block, n) VALUES ($1, $2, $3) ON CONFLICT (score, block) DO UPDATE SET n = tie_blocks.n + EXCLUDED.n",
         {score, run / blocks.runs, delta});
}

// Keeps the store in PostgreSQL over a pool of connections. Each public method leases a connection
// for its own duration, so calls from several threads run side by side and meet only in the
// database. Methods that need several statements to agree open a Transaction on the lease. The
// best table holds one row per ranked player, ordered by higher score and then by lower run id,
// and the count tables let a rank be summed without reading the whole board.
class PostgresStore final : public Store {
public:
    // The sizes passed in count only for a new database: the insert does nothing when a row
    // exists, and the stored sizes are read back. Servers sharing a database therefore agree on
    // the blocks, whatever each was started with. If a statement throws, the Lease finds its
    // transaction open and closes the connection, which undoes the work.
    PostgresStore(const std::string& url, Blocks blocks) : url_(url) {
        Lease c(*this);
        Exec(c, "BEGIN");
        for (const char* sql : kSchema) Exec(c, sql);
        Exec(c, "INSERT INTO board_size VALUES (1, 0, $1, $2) ON CONFLICT DO NOTHING", {blocks.scores, blocks.runs});
        Result b = Exec(c, "SELECT score_block, run_block FROM board_size WHERE k = 1");
        blocks_ = {Int(b, 0, 0), Int(b, 0, 1)};
        Exec(c, "COMMIT");
    }
    ~PostgresStore() override {
        // Covers idle connections only, so no call may still be running when the store is
        // destroyed.
        for (PGconn* c : idle_) PQfinish(c);
    }

    std::optional<int64_t> AddPlayer(const std::string& name, const std::string& nameKey,
                                     const std::string& tokenHash, int64_t nowMs) override {
        Lease c(*this);
        // Both name_key and token_hash are unique, and a clash on either gives nullopt. Leaving
        // the decision to the constraint settles two servers adding the same name at once.
        Result r = Exec(c, "INSERT INTO players(name, name_key, token_hash, created_ms) VALUES ($1, $2, $3, $4) RETURNING id",
                        {name, nameKey, tokenHash, nowMs});
        if (!r) return std::nullopt;
        return Int(r, 0, 0);
    }

    std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) override {
        Lease c(*this);
        Result r = Exec(c, "SELECT id FROM players WHERE token_hash = $1", {tokenHash});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return Int(r, 0, 0);
    }

    void AddTicket(const Ticket& t, int64_t forgetBeforeMs) override {
        Lease c(*this);
        // Each new ticket clears away up to 16 that expired before the given time, so the table is
        // kept in check without one request paying for a large delete.
        Exec(c, "DELETE FROM tickets WHERE id IN (SELECT id FROM tickets WHERE expires_ms < $1 LIMIT 16)", {forgetBeforeMs});
        if (!Exec(c, "INSERT INTO tickets(id, player, seed, level, issued_ms, expires_ms) VALUES ($1, $2, $3, $4, $5, $6)",
                  {t.id, t.player, int64_t(t.seed), int64_t(t.level), t.issuedMs, t.expiresMs}))
            throw StoreError("postgresql: a ticket id was drawn twice");
    }

    std::optional<Ticket> FindTicket(const std::string& id) override {
        Lease c(*this);
        // The cast turns the boolean into 0 or 1; its plain text form is t or f, which Int would
        // read as 0 both times.
        Result r = Exec(c, "SELECT player, seed, level, issued_ms, expires_ms, used::int FROM tickets WHERE id = $1", {id});
        if (PQntuples(r.get()) == 0) return std::nullopt;
        Ticket t;
        t.id = id;
        t.player = Int(r, 0, 0);
        // Kept as BIGINT because a 32-bit unsigned seed such as 4294967295 does not fit
        // PostgreSQL's signed INTEGER.
        t.seed = uint32_t(Int(r, 0, 1));
        t.level = int(Int(r, 0, 2));
        t.issuedMs = Int(r, 0, 3);
        t.expiresMs = Int(r, 0, 4);
        t.used = Int(r, 0, 5) != 0;
        return t;
    }

    // Claims the ticket, stores the run, updates the player's best with its counts and works out
    // the rank, all in one transaction. If a step throws, everything is rolled back and the ticket
    // is still unused.
    Kept KeepRun(const RunToKeep& run) override {
        Lease c(*this);
        Transaction tx(c);
        Kept out;
        // Check and claim are one statement, so a ticket is spent once: a second post of it waits
        // for the first to finish and, if that one committed, then finds used set and changes no
        // row.
        Result claim = Exec(c, "UPDATE tickets SET used = true WHERE id = $1 AND player = $2 AND NOT used AND expires_ms > $3",
                            {run.ticket, run.player, run.postedMs});
        if (std::string(PQcmdTuples(claim.get())) != "1") {
            Result used = Exec(c, "SELECT used::int FROM tickets WHERE id = $1", {run.ticket});
            // TicketExpired also stands for an unknown ticket and for an unused one of another
            // player. The early return lets the Transaction roll back.
            out.outcome = PQntuples(used.get()) && Int(used, 0, 0) ? Kept::Outcome::TicketUsed : Kept::Outcome::TicketExpired;
            return out;
        }
        // One post of a player at a time decides the player's best.
        Exec(c, "SELECT id FROM players WHERE id = $1 FOR UPDATE", {run.player});
        // Every accepted run is stored with its replay, even one that is not a new best. The id
        // returned also breaks ties, as the lower id ranks first.
        Result ins = Exec(c, "INSERT INTO runs(player, score, level, posted_ms, replay) VALUES ($1, $2, $3, $4, $5) RETURNING id",
                          {run.player, run.score, run.level, run.postedMs, Param::Bytes(run.replay)});
        out.run = Int(ins, 0, 0);
        int64_t bestScore = run.score, bestRun = out.run;
        Result prev = Exec(c, "SELECT score, run FROM best WHERE player = $1", {run.player});
        if (PQntuples(prev.get()) == 0) {
            Exec(c, "INSERT INTO best(player, score, run, level) VALUES ($1, $2, $3, $4)", {run.player, run.score, out.run, run.level});
            Count(c, blocks_, run.score, out.run, 1);
            // Counts players who have a best, not those who have merely registered.
            Exec(c, "UPDATE board_size SET players = players + 1 WHERE k = 1");
        } else if (run.score > Int(prev, 0, 0)) {
            // Reached only by a strictly higher score. An equal one leaves the older run in place,
            // which ranks ahead of the new one anyway.
            Exec(c, "UPDATE best SET score = $2, run = $3, level = $4 WHERE player = $1", {run.player, run.score, out.run, run.level});
            // prev was read before the update and still holds the old best. If run 7 with 120
            // gives way to run 31 with 150, the counts lose (120, 7) and gain (150, 31).
            Count(c, blocks_, Int(prev, 0, 0), Int(prev, 0, 1), -1);
            Count(c, blocks_, run.score, out.run, 1);
        } else {
            bestScore = Int(prev, 0, 0);
            bestRun = Int(prev, 0, 1);
        }
        // This is the rank of the player's best, which may be an older run than the one just
        // posted. It sees the counts changed above because it runs in the same transaction.
        out.rank = Rank(c, bestScore, bestRun);
        tx.Commit();
        return out;
    }

    Board ReadBoard(int limit, std::optional<int64_t> around, int span) override {
        Lease c(*this);
        // Repeatable read gives the statements below one snapshot; otherwise a post landing
        // between them could make the size, the top and the ranks disagree.
        Transaction tx(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        Board b;
        Result n = Exec(c, "SELECT players FROM board_size WHERE k = 1");
        if (PQntuples(n.get())) b.players = Int(n, 0, 0);
        Result top = Exec(c, VT_ENTRY_COLS "ORDER BY b.score DESC, b.run ASC LIMIT $1", {int64_t(limit)});
        // Rows come in ranking order from the first place, so the position is the rank.
        for (int i = 0; i < PQntuples(top.get()); ++i) b.top.push_back(Entry(top, i, i + 1));
        if (around) {
            Result me = Exec(c, VT_ENTRY_COLS "WHERE b.player = $1", {*around});
            // A player without a best has no row, and around stays empty.
            if (PQntuples(me.get())) {
                BoardEntry self = Entry(me, 0, 0);
                self.rank = Rank(c, self.score, self.run);
                // Both directions are read outwards from the player: equal scores first, then the
                // scores beyond. The second query has no use for the run, but it receives the same
                // three parameters; the cast and the always-true test give $2 a type the server
                // can settle.
                auto above = Side(c, VT_ENTRY_COLS "WHERE b.score = $1 AND b.run < $2 ORDER BY b.run DESC LIMIT $3",
                                  VT_ENTRY_COLS "WHERE b.score > $1 AND $2::bigint IS NOT NULL ORDER BY b.score ASC, b.run DESC LIMIT $3",
                                  self, span);
                auto below = Side(c, VT_ENTRY_COLS "WHERE b.score = $1 AND b.run > $2 ORDER BY b.run ASC LIMIT $3",
                                  VT_ENTRY_COLS "WHERE b.score < $1 AND $2::bigint IS NOT NULL ORDER BY b.score DESC, b.run ASC LIMIT $3",
                                  self, span);
                // With the player at rank 10 and a span of 2, above holds ranks 9 and 8 and below
                // 11 and 12. Reversing above makes the final list run from 8 to 12.
                for (size_t i = 0; i < above.size(); ++i) above[i].rank = self.rank - 1 - int64_t(i);
                for (size_t i = 0; i < below.size(); ++i) below[i].rank = self.rank + 1 + int64_t(i);
                b.around.assign(above.rbegin(), above.rend());
                b.around.push_back(self);
                b.around.insert(b.around.end(), below.begin(), below.end());
            }
        }
        tx.Commit();
        return b;
    }

    std::optional<std::string> ReplayOf(int64_t run) override {
        Lease c(*this);
        // The last argument asks for a binary result, so the replay comes back as raw bytes
        // instead of bytea's escaped text.
        Result r = Exec(c, "SELECT replay FROM runs WHERE id = $1", {run}, true);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return Text(r, 0, 0);
    }

    // Fills the tables in bulk with made-up players, one run and one best each, and brings the
    // counts up to date by grouping instead of calling Count per row. The unique names mean it
    // works once per database: a second call collides with the first.
    void Populate(int64_t players, uint64_t seed) override {
        Lease c(*this);
        Transaction tx(c);
        // Bounded so that the product in the next statement stays within BIGINT.
        const std::string offset = std::to_string(seed % 1000003);
        // Scatters i over the range from 0 up to 1 and cubes it, so low scores are common and high
        // ones rare: 0.5 gives 4000 * 0.125 = 500. Scores run from 0 to 3999, and the table goes
        // away at the commit.
        Exec(c, "CREATE TEMP TABLE made_up ON COMMIT DROP AS SELECT i,"
                " floor(4000 * power(((i + $2::bigint) * 2654435761 % 4294967296) / 4294967296.0, 3))::bigint AS score"
                " FROM generate_series(1, $1::bigint) AS i",
             {players, offset});
        Exec(c, "INSERT INTO players(name, name_key, token_hash, created_ms)"
                " SELECT 'Bench ' || i, 'bench ' || i, 'bench-' || i, 0 FROM made_up ORDER BY i");
        // The token hash leads from the number i back to the player's new id. The level follows
        // from the score: 500 / 40 is 12, so level 13.
        Exec(c, "INSERT INTO runs(player, score, level, posted_ms, replay)"
                " SELECT p.id, m.score, 1 + m.score / 40, 0, ''::bytea FROM made_up m JOIN players p ON p.token_hash = 'bench-' || m.i ORDER BY m.i");
        Exec(c, "INSERT INTO best(player, score, run, level) SELECT player, score, id, level FROM runs WHERE posted_ms = 0 AND replay = ''::bytea"
                " AND player IN (SELECT id FROM players WHERE token_hash LIKE 'bench-%')");
        Exec(c, "INSERT INTO score_counts(score, n) SELECT score, count(*) FROM made_up GROUP BY score"
                " ON CONFLICT (score) DO UPDATE SET n = score_counts.n + EXCLUDED.n");
        Exec(c, "INSERT INTO score_blocks(block, n) SELECT score / $1, count(*) FROM made_up GROUP BY score / $1"
                " ON CONFLICT (block) DO UPDATE SET n = score_blocks.n + EXCLUDED.n", {blocks_.scores});
        // Taken from best rather than made_up because it needs the run ids, which exist only after
        // the inserts above.
        Exec(c, "INSERT INTO tie_blocks(score, block, n) SELECT b.score, b.run / $1, count(*) FROM best b"
                " JOIN players p ON p.id = b.player WHERE p.token_hash LIKE 'bench-%' GROUP BY b.score, b.run / $1"
                " ON CONFLICT (score, block) DO UPDATE SET n = tie_blocks.n + EXCLUDED.n", {blocks_.runs});
        Exec(c, "UPDATE board_size SET players = players + $1 WHERE k = 1", {players});
        // Has to come before the VACUUM, which PostgreSQL refuses to run inside a transaction
        // block.
        tx.Commit();
        // Fresh statistics and visibility for index-only scans, as a database long in use has.
        Exec(c, "VACUUM ANALYZE");
    }

private:
    PGconn* OpenOne() {
        PGconn* c = PQconnectdb(url_.c_str());
        // libpq returns a connection object even when connecting failed. It holds the message, so
        // the text is copied before PQfinish frees it.
        if (PQstatus(c) != CONNECTION_OK) {
            std::string what = OneLine(PQerrorMessage(c));
            PQfinish(c);
            throw StoreError("postgresql: cannot connect: " + what);
        }
        // Silences the notices that CREATE ... IF NOT EXISTS sends for things already there.
        Exec(c, "SET client_min_messages = warning");
        return c;
    }

    // Borrows a connection for a scope, taking an idle one or opening a new one. The number open
    // at once has no limit here, but no more than 32 are kept idle.
    class Lease {
    public:
        explicit Lease(PostgresStore& s) : s_(s) {
            std::unique_lock lock(s.mutex_);
            if (s.idle_.empty()) {
                // Connecting can take long, so the mutex is let go first and other threads can
                // still borrow and return.
                lock.unlock();
                c_ = s.OpenOne();
            } else {
                c_ = s.idle_.back();
                s.idle_.pop_back();
            }
        }
        ~Lease() {
            // A connection that broke, or is left inside a transaction, is not given back.
            std::lock_guard lock(s_.mutex_);
            if (PQstatus(c_) == CONNECTION_OK && PQtransactionStatus(c_) == PQTRANS_IDLE && s_.idle_.size() < 32)
                s_.idle_.push_back(c_);
            else
                PQfinish(c_);
        }
        // Lets a Lease be passed wherever a PGconn* is expected.
        operator PGconn*() const { return c_; }

    private:
        PostgresStore& s_;
        PGconn* c_;
    };

    // Rolls back unless Commit was reached. Declared after the Lease in each method, it is
    // destroyed first, so the connection is idle again when the Lease decides whether to keep it.
    class Transaction {
    public:
        explicit Transaction(PGconn* c, const char* begin = "BEGIN") : c_(c) { Exec(c, begin); }
        ~Transaction() {
            // Uses PQexec directly because Exec can throw, which a destructor running during
            // another exception must not do.
            if (open_) PQclear(PQexec(c_, "ROLLBACK"));
        }
        void Commit() {
            Exec(c_, "COMMIT");
            // Cleared only once the commit has succeeded; if Exec throws, the destructor still
            // tries to roll back.
            open_ = false;
        }

    private:
        PGconn* c_;
        bool open_ = true;
    };

    // One plus the number of bests ahead, added up from coarse to fine. With blocks of 100 scores
    // and 50 runs, score 250 of run 120 lies in score block 2 and run block 2. The sums then cover
    // scores from 300 up, scores 251 to 299, ties with runs below 100, and finally ties with runs
    // 100 to 119, counted in best itself.
    int64_t Rank(PGconn* c, int64_t score, int64_t run) const {
        Result r = Exec(c, kRankSql, {score, run, score / blocks_.scores, run / blocks_.runs, blocks_.scores, blocks_.runs});
        return Int(r, 0, 0);
    }
    static BoardEntry Entry(const Result& r, int row, int64_t rank) {
        return {rank, Int(r, row, 0), Text(r, row, 1), Int(r, row, 2), Int(r, row, 3), Int(r, row, 4)};
    }
    // Collects up to span neighbours on one side, nearest first, leaving their ranks at 0 for
    // ReadBoard to fill in.
    static std::vector<BoardEntry> Side(PGconn* c, const char* ties, const char* beyond, const BoardEntry& self, int span) {
        std::vector<BoardEntry> out;
        for (const char* sql : {ties, beyond}) {
            // The second query fills only what the first left open: with a span of 3 and two ties
            // found, it asks for one row.
            const int64_t want = int64_t(span) - int64_t(out.size());
            if (want <= 0) break;
            Result r = Exec(c, sql, {self.score, self.run, want});
            for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(Entry(r, i, 0));
        }
        return out;
    }

    std::string url_;
    // Set in the constructor and only read afterwards, so it needs no lock.
    Blocks blocks_;
    // Guards idle_ alone; a leased connection belongs to one thread and is used without it.
    std::mutex mutex_;
    std::vector<PGconn*> idle_;
};

}  // namespace

// Connects and prepares the tables straight away, so a database that cannot be reached shows here
// as a StoreError.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, Blocks blocks) {
    return std::make_unique<PostgresStore>(url, blocks);
}

}  // namespace Vantrel::app::scores
