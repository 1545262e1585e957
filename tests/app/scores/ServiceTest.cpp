// The server's answers with real runs: the bot plays a session from the seed the server chose,
// the replay is posted, and the server plays it through the game's simulation. Every way of
// faking a run that the server refuses is one row of the table, each from an honest run.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/Replay.h"
#include "app/scores/Crypto.h"
#include "app/scores/ScoresFixture.h"
#include "app/scores/Service.h"
#include "platform/core/Function.h"

namespace Vantrel::app::scores {
namespace {

using namespace testing;

constexpr int64_t kStart = 1'800'000'000'000;  // ms since the epoch: a clock the tests move

// Calls the service directly, without HTTP, once for each kind of store. Time stands still except
// when a test calls Wait, so ticket expiry and the speed checks can be tested without sleeping.
// Register, Start and Post follow a player's path: a token, then a ticket with a seed, then a
// replay posted on that ticket.
class ServiceTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string skip;
        db_ = MakeTestStore(GetParam(), &skip);
        // The skip returns from SetUp with service_ still null, and GoogleTest then does not run
        // the test body.
        if (!db_) GTEST_SKIP() << skip;
        // The clock must be in the settings before the service is built from them. It reads now_
        // at each call, so a Wait takes effect at once.
        settings_.clockMs = [this] { return now_.load(); };
        service_ = std::make_unique<Service>(*db_->store, settings_);
    }

    Response Call(const std::string& method, const std::string& path, const std::string& body = "",
                  const std::string& token = "", std::map<std::string, std::string> query = {}) {
        Request r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.query = std::move(query);
        // An empty token sends no authorization at all, which the service answers differently from
        // a wrong one.
        if (!token.empty()) r.authorization = "Bearer " + token;
        return service_->Handle(r);
    }
    struct Player {
        int64_t id = 0;
        std::string token;
    };
    // The name is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    Player Register(const std::string& name) {
        const Response r = Call("POST", "/v1/players", "{\"name\":\"" + name + "\"}");
        EXPECT_EQ(r.status, 201) << r.body;
        auto m = Members(r.body);
        return {std::atoll(m["id"].c_str()), m["token"]};
    }
    struct Issued {
        std::string ticket;
        uint32_t seed = 0;
        int level = 1;
    };
    Issued Start(const Player& p, int level = 1) {
        // Level 1 is requested by leaving the member out, which also exercises the service's
        // default.
        const Response r = Call("POST", "/v1/runs/start", level == 1 ? "{}" : "{\"level\":" + std::to_string(level) + "}", p.token);
        EXPECT_EQ(r.status, 200) << r.body;
        auto m = Members(r.body);
        // Exact equality works because the test clock does not move during the call. With a
        // lifetime of 1000 ms, a ticket issued at 5000 would have to expire at 6000.
        EXPECT_EQ(std::atoll(m["issued_at"].c_str()), now_.load());
        EXPECT_EQ(std::atoll(m["expires_at"].c_str()), now_.load() + settings_.ticketLifetimeMs);
        return {m["ticket"], uint32_t(std::strtoul(m["seed"].c_str(), nullptr, 10)), std::atoi(m["level"].c_str())};
    }
    std::map<std::string, std::string> Post(const Player& p, const std::string& ticket, const std::string& bytes) {
        const Response r = Call("POST", "/v1/runs", "{\"ticket\":\"" + ticket + "\",\"replay\":\"" + Base64Encode(bytes) + "\"}", p.token);
        // A refused run is answered with 200 too. The verdict is in the body, as "accepted" with a
        // "reason" and a "message", so callers must look there.
        EXPECT_EQ(r.status, 200) << r.body;
        return Members(r.body);
    }
    // Waiting 1.5 adds 1500 ms; fractions of a millisecond are dropped.
    void Wait(double seconds) { now_ += int64_t(seconds * 1000); }

    std::unique_ptr<TestStore> db_;
    Settings settings_;
    std::unique_ptr<Service> service_;
    // Atomic because one test has several threads in the service reading the clock.
    std::atomic<int64_t> now_{kStart};
};

TEST_P(ServiceTest, AnHonestRunIsAcceptedAtItsOwnScoreAndItsPlayerKeepsTheBest) {
    const Player ada = Register("Ada 99");
    const Issued t = Start(ada);
    // The bot plays from the ticket's seed, as a real client would, so the server can replay the
    // same game.
    const RecordedRun run = RecordRun(t.seed, 1, 8);
    ASSERT_FALSE(run.bytes.empty());
    // The clock has to advance by the played time first, or the run would be refused as too fast.
    Wait(run.played);
    auto m = Post(ada, t.ticket, run.bytes);
    ASSERT_EQ(m["accepted"], "true") << m["reason"] << ": " << m["message"];
    // The server's score must agree with the one the recorder saw, though the two come from
    // separate simulations.
    EXPECT_EQ(std::atoi(m["score"].c_str()), run.score);
    EXPECT_EQ(m["rank"], "1");
    // Kept aside because m is overwritten by the second post.
    const std::string firstRun = m["run"];

    // A worse run later: accepted, but the board keeps the best.
    const Issued t2 = Start(ada);
    const RecordedRun worse = RecordRun(t2.seed, 1, 3);
    // Checks the premise: if the second run were not worse, the board check below would prove
    // nothing.
    ASSERT_LT(worse.score, run.score);
    Wait(worse.played);
    m = Post(ada, t2.ticket, worse.bytes);
    ASSERT_EQ(m["accepted"], "true") << m["reason"];
    EXPECT_EQ(m["rank"], "1");

    const Response board = Call("GET", "/v1/board", "", "", {{"around", std::to_string(ada.id)}});
    ASSERT_EQ(board.status, 200);
    // The entry is compared as exact text, so member order and number format are part of what is
    // tested. It names the first run, which shows that the worse one did not replace it.
    const std::string entry = "{\"rank\":1,\"id\":" + std::to_string(ada.id) + ",\"name\":\"Ada 99\",\"score\":" +
                              std::to_string(run.score) + ",\"level\":1,\"run\":" + firstRun + "}";
    EXPECT_EQ(board.body, "{\"top\":[" + entry + "],\"around\":[" + entry + "],\"players\":1}");

    const Response replay = Call("GET", "/v1/runs/" + firstRun + "/replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.contentType, "application/octet-stream");
    // The stored replay comes back byte for byte, not re-encoded.
    EXPECT_EQ(replay.body, run.bytes);
    EXPECT_EQ(Call("GET", "/v1/runs/999999/replay").status, 404);
}

// Each row starts from a fresh ticket and a bot recording, spoils one thing and expects one
// reason. The clock is moved by the row's wait before posting. Afterwards the board must still be
// empty, and a last ticket is tried by the wrong player, by its owner, and by its owner again.
TEST_P(ServiceTest, EveryFakedRunIsRefusedWithItsReason) {
    const Player ada = Register("Ada 99");
    const Player bob = Register("Bob");
    // The defaults describe an honest run, so a row need only name what it changes.
    struct Case {
        const char* name;
        const char* reason;
        // From the ticket and an honest run on it: the bytes to post, and how long to wait.
        vt::Function<std::string(const Issued&, const RecordedRun&)> bytes;
        // The value -2 waits half the played time less 3 seconds: a 20-second run is posted after
        // 7.
        double wait = -1;  // seconds; -1: the run's own played time
        int recordLevel = 1;
        // Added to the ticket's seed for the recording: with a ticket on seed 100, an offset of 1
        // records a game on seed 101.
        uint32_t seedOffset = 0;
        double dt = 1.0 / 60.0;
        // The level the ticket is issued for, while recordLevel is the one the bot plays. They
        // differ in the two wrong_level rows.
        int ticketLevel = 1;
    };
    auto same = [](const Issued&, const RecordedRun& r) { return r.bytes; };
    const Case cases[] = {
        {"one input changed", "inconsistent",
         [](const Issued&, const RecordedRun& r) {
             // Limits the change to a single event: the first pointer move after frame 200, with
             // its x raised by 300. If a recording had no such move, the replay would stay honest
             // and this row would fail.
             bool changed = false;
             return Rewrite(r.bytes, {}, [&](uint64_t i, vt::replay::Frame& f) {
                 for (auto& e : f.events)
                     if (!changed && i > 200 && e.kind == vt::replay::Event::Kind::PointerMove) {
                         e.x += 300;
                         changed = true;
                     }
             });
         }},
        {"the claimed score raised", "inconsistent",
         [](const Issued&, const RecordedRun& r) {
             // Only the header changes: a run that scored 8 now claims 58, while its frames still
             // play to 8.
             return Rewrite(r.bytes, [&](vt::replay::Header& h) { h.Set("score", int64_t(r.score + 50)); });
         }},
        {"the frame count kept but the end cut off", "inconsistent",
         [](const Issued&, const RecordedRun& r) {
             // The header still says lost at the same score; the frames stop halfway (a
             // shorter file that passes its checksum).
             std::string error;
             // Built by hand because Rewrite copies all the frames and cannot drop any.
             auto in = vt::replay::Reader::Open(r.bytes, app::ReplayLimits(), &error);
             vt::replay::Header h = in->GetHeader();
             vt::replay::Writer w;
             vt::replay::Frame f;
             // Keeps the first half: of 1000 frames, 500 are copied.
             for (uint64_t i = 0; i < in->FrameCount() / 2 && in->Next(f); ++i) w.Add(f);
             // The header's count is set to what was written, so the file agrees with itself and
             // the cut shows only when it is played.
             h.Set("frames", int64_t(w.Frames()));
             return w.Finish(h);
         }},
        {"cut short", "not_a_replay", [](const Issued&, const RecordedRun& r) { return r.bytes.substr(0, r.bytes.size() * 2 / 3); }},
        {"another seed", "wrong_seed", same, -1, 1, 1},
        {"another seed's stream under the ticket's seed", "wrong_seed",
         [](const Issued& t, const RecordedRun& r) {
             // The header now names the ticket's seed, though the frames were recorded on a seed 7
             // higher. The expected reason is still wrong_seed, so the header alone does not
             // decide it.
             return Rewrite(r.bytes, [&](vt::replay::Header& h) { h.Set("seed", int64_t(t.seed)); });
         },
         -1, 1, 7},
        {"another level", "wrong_level", same, -1, 3},
        {"a level-3 ticket played on level 1", "wrong_level", same, -1, 1, 0, 1.0 / 60.0, 3},
        {"another simulation", "other_simulation",
         [](const Issued&, const RecordedRun& r) {
             // The frames are untouched, so the simulation named in the header is the sole ground
             // for refusal.
             return Rewrite(r.bytes, [](vt::replay::Header& h) { h.simulationId = "0123456789abcdef"; });
         }},
        {"not a replay at all", "not_a_replay", [](const Issued&, const RecordedRun&) { return std::string("VTRP garbage"); }},
        {"posted at once: made faster than it could be played", "too_fast", same, 0},
        {"posted well short of its played time", "too_fast", same, -2},
        {"played in slow motion", "slow_motion", same, -1, 1, 0, 1.0 / 1000.0},
        {"an expired ticket", "ticket_expired", same, 3 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ticket for each row, so that one row's refusal cannot affect the next.
        const Issued t = Start(ada, c.ticketLevel);
        const RecordedRun run = RecordRun(t.seed + c.seedOffset, c.recordLevel, 8, c.dt);
        ASSERT_FALSE(run.bytes.empty());
        // Most rows post the recorded bytes or a changed copy; one ignores the recording
        // altogether.
        const std::string bytes = c.bytes(t, run);
        // -2: half the played time, beyond any tolerance.
        Wait(c.wait == -1 ? run.played : c.wait == -2 ? run.played / 2 - 3 : c.wait);
        auto m = Post(ada, t.ticket, bytes);
        EXPECT_EQ(m["accepted"], "false");
        EXPECT_EQ(m["reason"], c.reason) << m["message"];
        // The reason is for programs and the message for people; both must be present.
        EXPECT_FALSE(m["message"].empty());
    }
    // None of them reached the board.
    EXPECT_EQ(Call("GET", "/v1/board").body, "{\"top\":[],\"around\":[],\"players\":0}");

    // Tickets: used once, and only by their own player.
    const Issued t = Start(ada);
    const RecordedRun run = RecordRun(t.seed, 1, 8);
    Wait(run.played);
    // Another player's ticket gets the same answer as one that does not exist, so the reply does
    // not reveal that it is real.
    EXPECT_EQ(Post(bob, t.ticket, run.bytes)["reason"], "ticket_unknown");
    // The SQL in the ticket is looked up as plain text and matches nothing.
    EXPECT_EQ(Post(ada, "' OR 1=1 --", run.bytes)["reason"], "ticket_unknown");
    // Bob's attempt above must not have used up the ticket, or its owner would be refused here.
    EXPECT_EQ(Post(ada, t.ticket, run.bytes)["accepted"], "true");
    EXPECT_EQ(Post(ada, t.ticket, run.bytes)["reason"], "ticket_used");
}

TEST_P(ServiceTest, AReplayThatTakesLongerToCheckThanItsBudgetIsRefused) {
    const Player ada = Register("Ada 99");
    const Issued t = Start(ada);
    const RecordedRun run = RecordRun(t.seed, 1, 8);
    Wait(run.played);
    // The budget is per replay: a tenth of a millisecond is less than any run needs.
    Settings tight = settings_;
    // The budget is in seconds, so 0.0001 is a tenth of a millisecond.
    tight.verifyCpuSeconds = 0.0001;
    // A second service on the same store knows the ticket that the first one issued. It also
    // follows the same test clock, which was copied along with the settings.
    Service strict(*db_->store, tight);
    // Written out because Call sends to service_ and not to the strict one.
    Request r;
    r.method = "POST";
    r.path = "/v1/runs";
    r.authorization = "Bearer " + ada.token;
    r.body = "{\"ticket\":\"" + t.ticket + "\",\"replay\":\"" + Base64Encode(run.bytes) + "\"}";
    auto m = Members(strict.Handle(r).body);
    EXPECT_EQ(m["reason"], "too_slow_to_verify");
    // The ticket was not spent on it.
    EXPECT_EQ(Post(ada, t.ticket, run.bytes)["accepted"], "true");
}

// Four threads post the same ticket and replay together, and the store has to let exactly one of
// them spend it.
TEST_P(ServiceTest, OfTwoPostsOfOneTicketAtOnceOneWins) {
    const Player ada = Register("Ada 99");
    const Issued t = Start(ada);
    const RecordedRun run = RecordRun(t.seed, 1, 8);
    Wait(run.played);
    // Two separate counts, so that a post failing for some other reason shows up in neither and
    // breaks the sums below.
    std::atomic<int> accepted{0}, used{0};
    std::vector<std::thread> posts;
    for (int i = 0; i < 4; ++i)
        posts.emplace_back([&] {
            Request r;
            r.method = "POST";
            r.path = "/v1/runs";
            r.authorization = "Bearer " + ada.token;
            r.body = "{\"ticket\":\"" + t.ticket + "\",\"replay\":\"" + Base64Encode(run.bytes) + "\"}";
            auto m = Members(service_->Handle(r).body);
            if (m["accepted"] == "true") ++accepted;
            if (m["reason"] == "ticket_used") ++used;
        });
    for (auto& p : posts) p.join();
    // One accepted and three refused as used account for all four posts.
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(used.load(), 3);
    // The board must show one player, not one entry for each post.
    EXPECT_EQ(Members(Call("GET", "/v1/board").body)["players"], "1");
}

// Separates text that is not a proper JSON object, answered "malformed", from a readable object
// whose name is unfit, answered "bad_name".
TEST_P(ServiceTest, NamesAreCheckedAndAnyTextStaysData) {
    struct Case {
        std::string body;
        int status;
        const char* error;
    };
    const std::string tenThousand(10000, 'a');
    const Case cases[] = {
        {R"({"name":"Ada 99"})", 201, ""},
        {R"({"name":"ADA 99"})", 409, "name_taken"},
        {R"({"name":"ab"})", 400, "bad_name"},
        {R"({"name":"abcdefghijklmnopq"})", 400, "bad_name"},
        {R"({"name":" Ada"})", 400, "bad_name"},
        {R"({"name":"Ada "})", 400, "bad_name"},
        {R"({"name":"x'); DROP TABLE players; --"})", 400, "bad_name"},
        {R"({"name":"Bob\" OR \"1\"=\"1"})", 400, "bad_name"},
        {R"({"name":"Ad\u0000a"})", 400, "bad_name"},
        {R"({"name":"Ad\na"})", 400, "bad_name"},
        {"{\"name\":\"Ad\tam\"}", 400, "malformed"},  // a raw control character is not JSON
        {R"({"name":"Åsa"})", 400, "bad_name"},
        {"{\"name\":\"" + tenThousand + "\"}", 400, "bad_name"},
        {R"({"name":12})", 400, "bad_name"},
        {R"({})", 400, "bad_name"},
        {"", 400, "malformed"},
        {"{", 400, "malformed"},
        {R"({"name":})", 400, "malformed"},
        {R"([{"name":"Ada 98"}])", 400, "malformed"},
        {R"({"name":"Ada 97"} trailing)", 400, "malformed"},
        {R"({"name":"Ada 96","name":"Ada 95"})", 400, "malformed"},
        {"\xff\xfe", 400, "malformed"},
        {R"({"name":"Bob 2"})", 201, ""},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters because one row carries a name of 10,000 letters.
        SCOPED_TRACE(c.body.substr(0, 60));
        const Response r = Call("POST", "/v1/players", c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        auto m = Members(r.body);
        // Members is empty for anything that is not an object, so this also checks that refusals
        // are JSON.
        ASSERT_FALSE(m.empty()) << "not a JSON object: " << r.body;
        if (c.status == 201) {
            EXPECT_EQ(m["token"].size(), 64u);  // 256 bits, hex
        } else {
            EXPECT_EQ(m["error"], c.error);
            EXPECT_FALSE(m["message"].empty());
        }
    }
}

// Sends requests straight to the service, one rule to a row, and expects the status together with
// the error code. All but one of the rows are refusals.
TEST_P(ServiceTest, TokensAndRequestsAreChecked) {
    const Player ada = Register("Ada 99");
    struct Case {
        std::string method, path, body, authorization;
        std::map<std::string, std::string> query;
        int status;
        const char* error;
    };
    // An empty header is "missing_token", while "Bearer " with nothing after it is "wrong_token".
    // The run posted without a token also has an empty replay, and 401 shows that the token is
    // judged first. A known path with the wrong method gives 405, an unknown path 404. Limits of 0
    // and 101 are refused, and 100 is accepted after the loop. A level must be a whole number: 1.5
    // and the string "2" are both refused.
    const Case cases[] = {
        {"POST", "/v1/runs/start", "{}", "", {}, 401, "missing_token"},
        {"POST", "/v1/runs/start", "{}", "Bearer ", {}, 401, "wrong_token"},
        {"POST", "/v1/runs/start", "{}", "Bearer " + ada.token.substr(1), {}, 401, "wrong_token"},
        {"POST", "/v1/runs/start", "{}", "Bearer ' OR '1'='1", {}, 401, "wrong_token"},
        {"POST", "/v1/runs/start", "{}", ada.token, {}, 401, "wrong_token"},  // no "Bearer "
        {"POST", "/v1/runs/start", "{}", "bearer " + ada.token, {}, 200, ""},  // the scheme in any case
        {"POST", "/v1/runs", "{\"ticket\":\"x\",\"replay\":\"\"}", "", {}, 401, "missing_token"},
        {"POST", "/v1/runs/start", "{\"level\":0}", "Bearer " + ada.token, {}, 400, "bad_level"},
        {"POST", "/v1/runs/start", "{\"level\":1.5}", "Bearer " + ada.token, {}, 400, "bad_level"},
        {"POST", "/v1/runs/start", "{\"level\":\"2\"}", "Bearer " + ada.token, {}, 400, "bad_level"},
        {"POST", "/v1/runs/start", "{\"level\":", "Bearer " + ada.token, {}, 400, "malformed"},
        {"POST", "/v1/runs", "{\"ticket\":\"x\"}", "Bearer " + ada.token, {}, 400, "malformed"},
        {"GET", "/v1/board", "", "", {{"limit", "0"}}, 400, "bad_limit"},
        {"GET", "/v1/board", "", "", {{"limit", "101"}}, 400, "bad_limit"},
        {"GET", "/v1/board", "", "", {{"limit", "5; DROP TABLE best"}}, 400, "bad_limit"},
        {"GET", "/v1/board", "", "", {{"around", "1 OR 1=1"}}, 400, "bad_around"},
        {"GET", "/v1/players", "", "", {}, 405, "method_not_allowed"},
        {"GET", "/v1/nothing", "", "", {}, 404, "not_found"},
        {"GET", "/v1/runs/x/replay", "", "", {}, 404, "unknown_run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body + " " + c.authorization);
        // Filled in directly because Call puts "Bearer " in front of the token, and these rows
        // vary that very prefix.
        Request r{c.method, c.path, c.query, c.authorization, c.body};
        const Response res = service_->Handle(r);
        EXPECT_EQ(res.status, c.status) << res.body;
        // The accepted row expects an empty string, which is what looking up a member that is not
        // there gives.
        EXPECT_EQ(Members(res.body)["error"], c.error);
    }
    // An unknown player id is not an error; the list around it is just empty.
    EXPECT_EQ(Call("GET", "/v1/board", "", "", {{"limit", "100"}, {"around", "424242"}}).body,
              "{\"top\":[],\"around\":[],\"players\":0}");
}

TEST_P(ServiceTest, TheStoreKeepsOnlyTheTokensHash) {
    // The other store has no local file to read.
    if (std::string(GetParam()) != "sqlite") GTEST_SKIP() << "reads the SQLite file's bytes";
    const Player ada = Register("Ada 99");
    std::string all;
    // In write-ahead mode SQLite keeps recent commits in the -wal file until a checkpoint, so the
    // main file alone could miss the new player. A file that does not exist adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(db_->where + suffix, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.find(ada.token), std::string::npos);
    // Finding the hash shows that the player's row is among the bytes read, which gives the
    // missing token its meaning. The hash is taken over the token's hex text, not the bytes it
    // stands for.
    EXPECT_NE(all.find(Sha256Hex(ada.token)), std::string::npos);
}

// Runs each test of the fixture once for each store kind; without this line none of them would
// run.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, ::testing::ValuesIn(kStoreKinds));

}  // namespace
}  // namespace Vantrel::app::scores
