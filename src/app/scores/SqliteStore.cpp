// The embedded store: one SQLite file in WAL mode. Each commit is synced to disk before it
// returns (synchronous=FULL), so a run answered "accepted" survives the server being killed
// and the machine losing power alike; readers never wait for the writer.
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "app/scores/Store.h"

namespace Vantrel::app::scores {

namespace {

// A prepared statement that is finalised on scope exit. Parameters are numbered from 1 and bound
// before the first Step or Exec, while result columns are read from 0.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, int64_t v) {
        Check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
        Check(sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& BindBlob(int i, const std::string& v) {
        Check(sqlite3_bind_blob(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    // Runs a statement that returns no rows; false for a broken UNIQUE constraint.
    bool Exec() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        // Only a UNIQUE violation becomes false, which AddPlayer reads as a taken name; a failed
        // foreign key, a full disk or a lock held past the busy timeout throws.
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) return false;
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    void Reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
    std::string Text(int col) {
        // Read as a blob with its length, so zero bytes inside a replay survive. SQLite gives a
        // null pointer for NULL and for an empty blob, and both become an empty string.
        const void* p = sqlite3_column_blob(s_, col);
        return p ? std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(s_, col))) : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

void Run(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string what = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw StoreError("sqlite: " + what);
    }
}

// players, tickets and runs hold the facts; best has one row per player, pointing at the run that
// counts. The last four tables are sums derived from best, which Rank and ReadBoard use instead of
// counting rows, so a change to best must update them in the same transaction. Ties go to the
// lower run id, hence the best_rank index on score descending, run ascending.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY, name TEXT NOT NULL,
  name_key TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL UNIQUE, created_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tickets(id TEXT PRIMARY KEY, player INTEGER NOT NULL REFERENCES players(id),
  seed INTEGER NOT NULL, level INTEGER NOT NULL, issued_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS tickets_expiry ON tickets(expires_ms);
CREATE TABLE IF NOT EXISTS runs(id INTEGER PRIMARY KEY, player INTEGER NOT NULL REFERENCES players(id),
  score INTEGER NOT NULL, level INTEGER NOT NULL, posted_ms INTEGER NOT NULL, replay BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS best(player INTEGER PRIMARY KEY REFERENCES players(id),
  score INTEGER NOT NULL, run INTEGER NOT NULL, level INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS best_rank ON best(score DESC, run ASC);
CREATE TABLE IF NOT EXISTS score_counts(score INTEGER PRIMARY KEY, n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS score_blocks(block INTEGER PRIMARY KEY, n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tie_blocks(score INTEGER NOT NULL, block INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY (score, block)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS board_size(k INTEGER PRIMARY KEY CHECK (k = 1), players INTEGER NOT NULL,
  score_block INTEGER NOT NULL, run_block INTEGER NOT NULL);
)";

// Entries above a best (higher scores, or the same score from an earlier run) are counted
// from counts kept per block of scores, per score, and per block of runs within a score, and
// at most one block's index range: never a walk over the board.
const char* const kRankSql =
    "SELECT 1 + (SELECT COALESCE(SUM(n), 0) FROM score_blocks WHERE block > ?3)"
    " + (SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE score > ?1 AND score < (?3 + 1) * ?5)"
    " + (SELECT COALESCE(SUM(n), 0) FROM tie_blocks WHERE score = ?1 AND block < ?4)"
    " + (SELECT COUNT(*) FROM best WHERE score = ?1 AND run >= ?4 * ?6 AND run < ?2)";
const char* const kEntryCols = "SELECT b.player, p.name, b.score, b.level, b.run FROM best b JOIN players p ON p.id = b.player ";

// Each call leases a connection for its whole length, so concurrent calls never share one. In a
// method the Lease is declared first and the Transaction next: locals are destroyed in reverse, so
// statements are finalised and an open transaction is rolled back before the connection returns to
// the pool.
class SqliteStore final : public Store {
public:
    SqliteStore(const std::string& path, Blocks blocks) : path_(path) {
        std::error_code ec;
        const auto dir = std::filesystem::path(path).parent_path();
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        sqlite3* db = OpenOne();
        // WAL mode is recorded in the database file, so it is set once here; the settings that
        // belong to a connection are in OpenOne.
        Run(db, "PRAGMA journal_mode=WAL");
        Run(db, "BEGIN IMMEDIATE");
        Run(db, kSchema);
        // The block sizes are fixed when the file is first made: on a later open the insert is
        // ignored and the stored sizes are read back, whatever the caller passed. The counts on
        // disk are grouped by those sizes, and dividing by others would give wrong ranks.
        Stmt(db, "INSERT OR IGNORE INTO board_size VALUES (1, 0, ?1, ?2)").Bind(1, blocks.scores).Bind(2, blocks.runs).Exec();
        {
            Stmt b(db, "SELECT score_block, run_block FROM board_size WHERE k = 1");
            b.Step();
            blocks_ = {b.Int(0), b.Int(1)};
        }
        Run(db, "COMMIT");
        std::string check;
        {
            Stmt s(db, "PRAGMA quick_check");
            if (s.Step()) check = s.Text(0);
        }
        if (check != "ok") {
            sqlite3_close(db);
            throw StoreError("sqlite: " + path + " fails its integrity check: " + check);
        }
        idle_.push_back(db);
    }
    ~SqliteStore() override {
        for (sqlite3* db : idle_) sqlite3_close(db);
    }

    std::optional<int64_t> AddPlayer(const std::string& name, const std::string& nameKey,
                                     const std::string& tokenHash, int64_t nowMs) override {
        Lease db(*this);
        Stmt s(db, "INSERT INTO players(name, name_key, token_hash, created_ms) VALUES (?1, ?2, ?3, ?4)");
        s.Bind(1, name).Bind(2, nameKey).Bind(3, tokenHash).Bind(4, nowMs);
        if (!s.Exec()) return std::nullopt;
        return sqlite3_last_insert_rowid(db);
    }

    std::optional<int64_t> PlayerByTokenHash(const std::string& tokenHash) override {
        Lease db(*this);
        Stmt s(db, "SELECT id FROM players WHERE token_hash = ?1");
        s.Bind(1, tokenHash);
        if (!s.Step()) return std::nullopt;
        return s.Int(0);
    }

    void AddTicket(const Ticket& t, int64_t forgetBeforeMs) override {
        Lease db(*this);
        // Each new ticket clears out at most 16 old ones, more than the one it adds, so a backlog
        // shrinks while the cost of a call stays bounded. Outside a Transaction, the delete and
        // the insert commit separately.
        Stmt(db, "DELETE FROM tickets WHERE id IN (SELECT id FROM tickets WHERE expires_ms < ?1 LIMIT 16)")
            .Bind(1, forgetBeforeMs).Exec();
        Stmt s(db, "INSERT INTO tickets(id, player, seed, level, issued_ms, expires_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        s.Bind(1, t.id).Bind(2, t.player).Bind(3, int64_t(t.seed)).Bind(4, int64_t(t.level)).Bind(5, t.issuedMs).Bind(6, t.expiresMs);
        if (!s.Exec()) throw StoreError("sqlite: a ticket id was drawn twice");
    }

    std::optional<Ticket> FindTicket(const std::string& id) override {
        Lease db(*this);
        Stmt s(db, "SELECT player, seed, level, issued_ms, expires_ms, used FROM tickets WHERE id = ?1");
        s.Bind(1, id);
        if (!s.Step()) return std::nullopt;
        Ticket t;
        t.id = id;
        t.player = s.Int(0);
        t.seed = uint32_t(s.Int(1));
        t.level = int(s.Int(2));
        t.issuedMs = s.Int(3);
        t.expiresMs = s.Int(4);
        t.used = s.Int(5) != 0;
        return t;
    }

    // Uses up the ticket, stores the run, updates the player's best and works out the rank, all in
    // one write transaction: either everything is kept or, on a return or exception before Commit,
    // nothing is.
    Kept KeepRun(const RunToKeep& r) override {
        Lease db(*this);
        Transaction tx(db);
        Kept out;
        {
            // The conditions stand in the UPDATE itself, so of two posts on one ticket only the
            // first changes a row. No changed row means the ticket was refused: already used gives
            // TicketUsed, and every other cause, a missing ticket included, gives TicketExpired.
            Stmt claim(db, "UPDATE tickets SET used = 1 WHERE id = ?1 AND player = ?2 AND used = 0 AND expires_ms > ?3");
            claim.Bind(1, r.ticket).Bind(2, r.player).Bind(3, r.postedMs).Exec();
            if (sqlite3_changes(db) != 1) {
                Stmt used(db, "SELECT used FROM tickets WHERE id = ?1");
                used.Bind(1, r.ticket);
                out.outcome = used.Step() && used.Int(0) != 0 ? Kept::Outcome::TicketUsed : Kept::Outcome::TicketExpired;
                return out;  // rolled back
            }
        }
        {
            Stmt ins(db, "INSERT INTO runs(player, score, level, posted_ms, replay) VALUES (?1, ?2, ?3, ?4, ?5)");
            ins.Bind(1, r.player).Bind(2, r.score).Bind(3, r.level).Bind(4, r.postedMs).BindBlob(5, r.replay).Exec();
            out.run = sqlite3_last_insert_rowid(db);
        }
        int64_t bestScore = r.score, bestRun = out.run;
        Stmt prev(db, "SELECT score, run FROM best WHERE player = ?1");
        prev.Bind(1, r.player);
        if (!prev.Step()) {
            Stmt(db, "INSERT INTO best(player, score, run, level) VALUES (?1, ?2, ?3, ?4)")
                .Bind(1, r.player).Bind(2, r.score).Bind(3, out.run).Bind(4, r.level).Exec();
            Count(db, r.score, out.run, +1);
            Run(db, "UPDATE board_size SET players = players + 1 WHERE k = 1");
        } else if (r.score > prev.Int(0)) {
            // Reached only for a strictly higher score: an equal one leaves the earlier run in
            // place, since that ranks higher. The old values are copied out before the UPDATE and
            // then taken out of the counts; board_size stays, as the player is on the board
            // already.
            const int64_t old = prev.Int(0), oldRun = prev.Int(1);
            Stmt(db, "UPDATE best SET score = ?2, run = ?3, level = ?4 WHERE player = ?1")
                .Bind(1, r.player).Bind(2, r.score).Bind(3, out.run).Bind(4, r.level).Exec();
            Count(db, old, oldRun, -1);
            Count(db, r.score, out.run, +1);
        } else {
            bestScore = prev.Int(0);
            bestRun = prev.Int(1);
        }
        // Ranks the player's best, not the posted run: after a best of 300, a run of 200 returns
        // the rank of 300 along with its own run id.
        out.rank = Rank(db, bestScore, bestRun);
        tx.Commit();
        return out;
    }

    Board ReadBoard(int limit, std::optional<int64_t> around, int span) override {
        Lease db(*this);
        // One read transaction: the top, the neighbourhood and the count see one state.
        Transaction tx(db, "BEGIN");
        Board b;
        {
            Stmt s(db, "SELECT players FROM board_size WHERE k = 1");
            if (s.Step()) b.players = s.Int(0);
        }
        {
            Stmt s(db, (std::string(kEntryCols) + "ORDER BY b.score DESC, b.run ASC LIMIT ?1").c_str());
            s.Bind(1, limit);
            for (int64_t rank = 1; s.Step(); ++rank) b.top.push_back(Entry(s, rank));
        }
        if (around) {
            Stmt me(db, (std::string(kEntryCols) + "WHERE b.player = ?1").c_str());
            me.Bind(1, *around);
            if (me.Step()) {
                BoardEntry self = Entry(me, 0);
                self.rank = Rank(db, self.score, self.run);
                // Above: the same score from earlier runs first, then higher scores.
                std::vector<BoardEntry> above = Side(db, "WHERE b.score = ?1 AND b.run < ?2 ORDER BY b.run DESC LIMIT ?3",
                                                     "WHERE b.score > ?1 ORDER BY b.score ASC, b.run DESC LIMIT ?3", self, span);
                std::vector<BoardEntry> below = Side(db, "WHERE b.score = ?1 AND b.run > ?2 ORDER BY b.run ASC LIMIT ?3",
                                                     "WHERE b.score < ?1 ORDER BY b.score DESC, b.run ASC LIMIT ?3", self, span);
                // Side returns the nearest neighbour first. For a player ranked 8, above gets 7,
                // 6, 5 and below gets 9, 10, 11; above is then copied backwards so that around
                // reads 5, 6, 7, 8, 9, 10, 11.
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
        Lease db(*this);
        Stmt s(db, "SELECT replay FROM runs WHERE id = ?1");
        s.Bind(1, run);
        if (!s.Step()) return std::nullopt;
        return s.Text(0);
    }

    // Fills the store with made-up players, one run with an empty replay each, in a single
    // transaction. Counts are gathered in memory and written at the end instead of through Count
    // for each player, so both ways must group scores and runs alike.
    void Populate(int64_t players, uint64_t seed) override {
        Lease db(*this);
        Transaction tx(db);
        Stmt p(db, "INSERT INTO players(name, name_key, token_hash, created_ms) VALUES (?1, ?2, ?3, 0)");
        Stmt r(db, "INSERT INTO runs(player, score, level, posted_ms, replay) VALUES (?1, ?2, ?3, 0, x'')");
        Stmt b(db, "INSERT INTO best(player, score, run, level) VALUES (?1, ?2, ?3, ?4)");
        std::vector<int64_t> counts;
        std::map<std::pair<int64_t, int64_t>, int64_t> ties;
        for (int64_t i = 0; i < players; ++i) {
            const std::string name = "Bench " + std::to_string(i);
            p.Bind(1, name).Bind(2, "bench " + std::to_string(i)).Bind(3, "bench-" + std::to_string(i)).Exec();
            p.Reset();
            const int64_t id = sqlite3_last_insert_rowid(db);
            const int64_t score = MadeUpScore(seed, i);
            const int64_t level = 1 + score / 40;
            r.Bind(1, id).Bind(2, score).Bind(3, level).Exec();
            r.Reset();
            const int64_t run = sqlite3_last_insert_rowid(db);
            b.Bind(1, id).Bind(2, score).Bind(3, run).Bind(4, level).Exec();
            b.Reset();
            ++ties[{score, run / blocks_.runs}];
            if (size_t(score) >= counts.size()) counts.resize(size_t(score) + 1);
            ++counts[size_t(score)];
        }
        Stmt c(db, "INSERT INTO score_counts(score, n) VALUES (?1, ?2) ON CONFLICT(score) DO UPDATE SET n = n + excluded.n");
        Stmt sb(db, "INSERT INTO score_blocks(block, n) VALUES (?1, ?2) ON CONFLICT(block) DO UPDATE SET n = n + excluded.n");
        for (size_t s = 0; s < counts.size(); ++s)
            if (counts[s]) {
                c.Bind(1, int64_t(s)).Bind(2, counts[s]).Exec();
                c.Reset();
                // Several scores share a block, so the upsert adds up: with 100 scores to a block,
                // 200 to 299 all go to block 2.
                sb.Bind(1, int64_t(s) / blocks_.scores).Bind(2, counts[s]).Exec();
                sb.Reset();
            }
        Stmt tb(db, "INSERT INTO tie_blocks(score, block, n) VALUES (?1, ?2, ?3) ON CONFLICT(score, block) DO UPDATE SET n = n + excluded.n");
        for (const auto& [key, n] : ties) {
            tb.Bind(1, key.first).Bind(2, key.second).Bind(3, n).Exec();
            tb.Reset();
        }
        Stmt n(db, "UPDATE board_size SET players = players + ?1 WHERE k = 1");
        n.Bind(1, players).Exec();
        tx.Commit();
    }

    // Depends on seed and i alone, so the same arguments give the same score. The unsigned
    // arithmetic wraps and scrambles the bits; the top 53 bits then make u, from 0 up to but not
    // including 1. Cubing it pushes scores down: u = 0.5 gives 500, u = 0.75 gives 1687, and 4000
    // is never reached.
    static int64_t MadeUpScore(uint64_t seed, int64_t i) {
        uint64_t z = seed + uint64_t(i) * 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // Most players low, a long tail up to a few thousand.
        const double u = double(z >> 11) / double(1ull << 53);
        return int64_t(4000.0 * u * u * u);
    }

private:
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of a connection, so one may be used by a
    // single thread at a time, which Lease provides.
    sqlite3* OpenOne() {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string what = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw StoreError("sqlite: cannot open " + path_ + ": " + what);
        }
        sqlite3_busy_timeout(db, 10000);
        try {
            Run(db, "PRAGMA synchronous=FULL");
            Run(db, "PRAGMA foreign_keys=ON");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        return db;
    }

    // A connection of the pool for one call.
    class Lease {
    public:
        // The mutex is released before a new connection is opened, so a slow open does not hold up
        // other calls. The number of leases is not limited; kMaxIdle caps only how many
        // connections are kept afterwards. If 40 come back with none taken in between, 32 stay and
        // 8 are closed.
        explicit Lease(SqliteStore& s) : s_(s) {
            std::unique_lock lock(s.mutex_);
            if (s.idle_.empty()) {
                lock.unlock();
                db_ = s.OpenOne();
            } else {
                db_ = s.idle_.back();
                s.idle_.pop_back();
            }
        }
        ~Lease() {
            std::lock_guard lock(s_.mutex_);
            if (s_.idle_.size() < kMaxIdle) s_.idle_.push_back(db_);
            else sqlite3_close(db_);
        }
        operator sqlite3*() const { return db_; }

    private:
        static constexpr size_t kMaxIdle = 32;
        SqliteStore& s_;
        sqlite3* db_;
    };

    // Rolls back on scope exit unless Commit succeeded. The default, BEGIN IMMEDIATE, takes the
    // write lock at once: a transaction that started as a reader and wrote later could be turned
    // away with a busy error, which the timeout does not cover once another writer has committed.
    class Transaction {
    public:
        explicit Transaction(sqlite3* db, const char* begin = "BEGIN IMMEDIATE") : db_(db) { Run(db, begin); }
        ~Transaction() {
            if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void Commit() {
            Run(db_, "COMMIT");
            open_ = false;
        }

    private:
        sqlite3* db_;
        bool open_ = true;
    };

    // A best enters (+1) or leaves (-1) the board's counts.
    void Count(sqlite3* db, int64_t score, int64_t run, int64_t delta) const {
        // Adds delta to the three counts a best belongs to, creating rows as needed. A count that
        // falls to 0 keeps its row, which adds nothing to the sums in kRankSql. Must run in the
        // transaction that changes best.
        Stmt(db, "INSERT INTO score_counts(score, n) VALUES (?1, ?2) ON CONFLICT(score) DO UPDATE SET n = n + excluded.n")
            .Bind(1, score).Bind(2, delta).Exec();
        Stmt(db, "INSERT INTO score_blocks(block, n) VALUES (?1, ?2) ON CONFLICT(block) DO UPDATE SET n = n + excluded.n")
            .Bind(1, score / blocks_.scores).Bind(2, delta).Exec();
        Stmt(db, "INSERT INTO tie_blocks(score, block, n) VALUES (?1, ?2, ?3) ON CONFLICT(score, block) DO UPDATE SET n = n + excluded.n")
            .Bind(1, score).Bind(2, run / blocks_.runs).Bind(3, delta).Exec();
    }
    // One plus the number of bests ahead. With blocks of 100 scores and 1000 runs, score 250 from
    // run 2300 lies in score block 2 and run block 2: the query adds the score blocks from 3 up
    // (300 and more), the single scores 251 to 299, the tie blocks 0 and 1 (runs below 2000) and
    // the rows of score 250 with runs 2000 to 2299.
    int64_t Rank(sqlite3* db, int64_t score, int64_t run) const {
        Stmt s(db, kRankSql);
        s.Bind(1, score).Bind(2, run).Bind(3, score / blocks_.scores).Bind(4, run / blocks_.runs).Bind(5, blocks_.scores).Bind(6, blocks_.runs);
        s.Step();
        return s.Int(0);
    }
    static BoardEntry Entry(Stmt& s, int64_t rank) {
        return {rank, s.Int(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4)};
    }
    // Collects up to span neighbours on one side, nearest first: ties takes those with the same
    // score, and beyond fills what is left with other scores. With span 5 and 2 ties found, the
    // second query is limited to 3. Ranks are left at 0 for ReadBoard to set.
    static std::vector<BoardEntry> Side(sqlite3* db, const char* ties, const char* beyond, const BoardEntry& self, int span) {
        std::vector<BoardEntry> out;
        for (const char* where : {ties, beyond}) {
            if (int(out.size()) >= span) break;
            Stmt s(db, (std::string(kEntryCols) + where).c_str());
            s.Bind(1, self.score).Bind(3, int64_t(span) - int64_t(out.size()));
            if (std::string_view(where).find("?2") != std::string_view::npos) s.Bind(2, self.run);
            while (s.Step()) out.push_back(Entry(s, 0));
        }
        return out;
    }

    std::string path_;
    Blocks blocks_;
    // Guards idle_; a leased connection is out of that list and is used without the lock.
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Blocks blocks) {
    return std::make_unique<SqliteStore>(path, blocks);
}

}  // namespace Vantrel::app::scores
