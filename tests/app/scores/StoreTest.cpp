// Both stores against one model of the board: each player's best, ties to the earlier run,
// ranks and neighbourhoods as a sorted list would give them; tickets claimed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "app/scores/ScoresFixture.h"

namespace Vantrel::app::scores {
namespace {

using namespace testing;

// Runs the same checks on each store kind named in `kStoreKinds`, so the kinds must agree on
// everything asserted here. SetUp builds the store for one test, and the helpers feed it: Player
// adds an account, Ticket issues a ticket, and Keep spends a new ticket on one run. The tests then
// read back through ReadBoard, FindTicket and ReplayOf. googletest makes a new fixture object for
// each test, so `db_` and `next_` are not shared between tests.
class StoreTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string skip;
        // Blocks of 4 scores and 8 runs: ranks cross block edges all the time.
        db_ = MakeTestStore(GetParam(), &skip, Blocks{4, 8});
        // A skip in SetUp also keeps the test body from running, so S() never dereferences a null
        // `db_`.
        if (!db_) GTEST_SKIP() << skip;
    }
    Store& S() { return *db_->store; }
    // The name doubles as its unique key, so a test must not add the same name twice. A refused
    // player fails the test but still yields 0, as ASSERT cannot be used in a function that
    // returns a value.
    int64_t Player(const std::string& name) {
        auto id = S().AddPlayer(name, name, "hash of " + name, 0);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    std::string Ticket(int64_t player, int64_t expires = 1000) {
        // Qualified because the member function Ticket hides the type of that name inside the
        // class.
        scores::Ticket t;
        t.id = "t" + std::to_string(next_++);
        t.player = player;
        t.seed = 7;
        t.issuedMs = 0;
        t.expiresMs = expires;
        // AddTicket also forgets tickets that expired before its second argument; -1 lies below
        // every expiry used here, so none is dropped.
        S().AddTicket(t, -1);
        return t.id;
    }
    // Each call issues its own ticket, so a run is kept even when it does not beat the player's
    // best.
    Kept Keep(int64_t player, int64_t score, std::string replay = "r") {
        RunToKeep r;
        r.ticket = Ticket(player);
        r.player = player;
        r.score = score;
        r.level = score / 10 + 1;
        r.postedMs = 10;
        r.replay = std::move(replay);
        return S().KeepRun(r);
    }
    std::unique_ptr<TestStore> db_;
    int next_ = 0;
};

TEST_P(StoreTest, TheBoardIsEachPlayersBestRankedWithTiesToTheEarlierRun) {
    std::mt19937 rng(5);
    std::vector<int64_t> ids;
    for (int i = 0; i < 30; ++i) ids.push_back(Player("P" + std::to_string(i)));
    // The model: per player the best (score, run).
    std::map<int64_t, std::pair<int64_t, int64_t>> best;
    for (int round = 0; round < 150; ++round) {
        const int64_t p = ids[rng() % ids.size()];
        const int64_t score = int64_t(rng() % 19);  // few scores: many ties
        const Kept k = Keep(p, score);
        ASSERT_EQ(k.outcome, Kept::Outcome::Kept);
        auto it = best.find(p);
        // Strictly greater: a player at {12, run 4} who scores 12 again stays on run 4.
        if (it == best.end() || score > it->second.first) best[p] = {score, k.run};
        // Sorted as the board must be: score down, then run up.
        std::vector<std::pair<std::pair<int64_t, int64_t>, int64_t>> order;
        // Negating the score lets plain pair order do the work: {-12, 4} sorts before {-12, 9},
        // and both before {-7, 2}.
        for (auto& [id, b] : best) order.push_back({{-b.first, b.second}, id});
        std::sort(order.begin(), order.end());
        const auto rankOf = [&](int64_t id) {
            for (size_t i = 0; i < order.size(); ++i)
                if (order[i].second == id) return int64_t(i + 1);
            return int64_t(0);
        };
        // The rank is that of the player's best, so a weaker run must still report the rank
        // already held.
        ASSERT_EQ(k.rank, rankOf(p)) << "round " << round;
        if (round % 25 != 24) continue;
        for (int64_t id : ids) {
            const Board b = S().ReadBoard(5, id, 3);
            ASSERT_EQ(b.players, int64_t(order.size()));
            ASSERT_EQ(b.top.size(), std::min<size_t>(5, order.size()));
            for (size_t i = 0; i < b.top.size(); ++i) {
                EXPECT_EQ(b.top[i].rank, int64_t(i + 1));
                EXPECT_EQ(b.top[i].id, order[i].second);
                EXPECT_EQ(b.top[i].score, -order[i].first.first);
                EXPECT_EQ(b.top[i].run, order[i].first.second);
            }
            const int64_t r = rankOf(id);
            // Rank 0 means the player has no run yet.
            if (r == 0) {
                EXPECT_TRUE(b.around.empty());
                continue;
            }
            // The window is cut at the ends of the board: with 20 players, rank 2 gives 1 to 5 and
            // rank 20 gives 17 to 20.
            const int64_t lo = std::max<int64_t>(1, r - 3), hi = std::min<int64_t>(int64_t(order.size()), r + 3);
            ASSERT_EQ(int64_t(b.around.size()), hi - lo + 1) << "player " << id;
            for (int64_t k = lo; k <= hi; ++k) {
                const BoardEntry& e = b.around[size_t(k - lo)];
                EXPECT_EQ(e.rank, k);
                EXPECT_EQ(e.id, order[size_t(k - 1)].second);
                EXPECT_EQ(e.name, "P" + std::to_string(std::find(ids.begin(), ids.end(), e.id) - ids.begin()));
            }
        }
    }
}

TEST_P(StoreTest, ATicketIsClaimedOnceEvenByPostsAtOnce) {
    const int64_t ada = Player("Ada");
    const std::string t = Ticket(ada);
    std::atomic<int> kept{0}, used{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            RunToKeep r;
            r.ticket = t;
            r.player = ada;
            r.score = 10 + i;
            r.postedMs = 10;
            r.replay = "x";
            const Kept k = S().KeepRun(r);
            if (k.outcome == Kept::Outcome::Kept) ++kept;
            if (k.outcome == Kept::Outcome::TicketUsed) ++used;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(kept.load(), 1);
    // One kept and seven used account for all eight posts, so a thread that met any other outcome
    // fails here.
    EXPECT_EQ(used.load(), 7);
    EXPECT_EQ(S().ReadBoard(10, std::nullopt, 5).players, 1);
    EXPECT_TRUE(S().FindTicket(t)->used);

    // Expired by the time of the post; another player's ticket is no claim either.
    const std::string late = Ticket(ada, 5);
    RunToKeep r;
    r.ticket = late;
    r.player = ada;
    r.postedMs = 10;
    EXPECT_EQ(S().KeepRun(r).outcome, Kept::Outcome::TicketExpired);
    // `r.player` is still Ada while the ticket is Bob's. It expires at 1000, so lateness cannot be
    // the reason for the refusal.
    r.ticket = Ticket(Player("Bob"));
    EXPECT_NE(S().KeepRun(r).outcome, Kept::Outcome::Kept);

    // Issuing tickets forgets those long expired, a few at a time, and only those.
    scores::Ticket fresh;
    fresh.id = "fresh";
    fresh.player = ada;
    fresh.expiresMs = 100000;
    S().AddTicket(fresh, 1001);  // everything so far expired by 1000
    // Forgetting ignores whether a ticket was claimed: `t` was, `late` was not, and both go.
    EXPECT_FALSE(S().FindTicket(t));
    EXPECT_FALSE(S().FindTicket(late));
    EXPECT_TRUE(S().FindTicket("fresh"));
}

TEST_P(StoreTest, TextAndBytesAreKeptAsTheyCame) {
    const std::string name = "x'); DROP TABLE players; -- \"$1\" \\ %";
    const auto id = S().AddPlayer(name, "k1", "h1", 0);
    ASSERT_TRUE(id);
    EXPECT_FALSE(S().AddPlayer("other", "k1", "h2", 0)) << "the same name key twice";
    EXPECT_EQ(S().PlayerByTokenHash("h1"), id);
    EXPECT_FALSE(S().PlayerByTokenHash("' OR '1'='1"));
    // The length is given because the bytes hold zeros; without it the string would end after
    // "VT".
    const std::string bytes("VT\0RP\xff\x00\x01'--", 11);
    const Kept k = Keep(*id, 5, bytes);
    ASSERT_EQ(k.outcome, Kept::Outcome::Kept);
    EXPECT_EQ(S().ReplayOf(k.run), bytes);
    EXPECT_FALSE(S().ReplayOf(k.run + 100));
    EXPECT_EQ(S().ReadBoard(1, *id, 5).top.at(0).name, name);

    // A second instance on the same database sees it all.
    auto again = Reopen(*db_);
    // The first instance is still open, so these answers must come from the database and not from
    // its memory.
    EXPECT_EQ(again->ReplayOf(k.run), bytes);
    EXPECT_EQ(again->ReadBoard(1, std::nullopt, 5).players, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::ValuesIn(kStoreKinds));

}  // namespace
}  // namespace Vantrel::app::scores
