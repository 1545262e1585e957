/*
 * Plays the server's part for a WorldBoard through a whole exchange: a name is registered, a
 * ticket fetched ahead, the finished run posted with it and the boards read. Requests wait in the
 * fake network until a test answers or fails them, and an Update follows before the outcome is
 * checked. Registration comes first because its token is the bearer of the later requests, and
 * RunEnded needs a ticket already taken. What must survive a launch lives in the account and the
 * queue text, so a second board built on the same two stands for the next launch.
 */
#include "game/services/WorldBoard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/content/WorldValues.h"
#include "platform/core/Base64.h"
#include "platform/core/Trace.h"

namespace Vantrel {
namespace {

namespace values = content::world;

// The fake server hands this out on registration. The tests then look for the exact text in the
// account, in the bearer of later requests and in the trace, where it must not appear.
constexpr const char* kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr int64_t kStart = 1'800'000'000'000;  // ms

// The id goes in unescaped, so it must hold no quote or backslash. The seed is a uint32_t, which
// is why the seeds out of range in the last test are written out by hand.
std::string TicketJson(const std::string& id, uint32_t seed, int level, int64_t issued, int64_t expires) {
    return "{\"ticket\":\"" + id + "\",\"seed\":" + std::to_string(seed) + ",\"level\":" + std::to_string(level) +
           ",\"issued_at\":" + std::to_string(issued) + ",\"expires_at\":" + std::to_string(expires) + "}";
}

// A board against the fake network, its account in memory and its queue in a string, with a
// clock the test moves, and every trace line it writes.
struct WorldBoardTest : ::testing::Test {
    vt::FakeHttp http;
    vt::Prefs account;
    std::string queueText;
    int64_t now = kStart;
    std::vector<std::string> trace;
    // Declared last so that it is destroyed first, while the network, account and queue text it
    // works on still exist.
    std::unique_ptr<WorldBoard> board;

    // The sink goes in before the board is made, so lines traced during construction are caught
    // too.
    void SetUp() override {
        vt::SetTraceSink([this](const vt::TraceLine& l) { trace.push_back(l.Members()); });
        board = Make();
    }
    // The sink captures this fixture and must not stay installed once the fixture is gone.
    void TearDown() override { vt::SetTraceSink({}); }
    // Boards made here share one network, account, queue text and clock. The clock is read through
    // the lambda, so moving `now` reaches boards that already exist.
    std::unique_ptr<WorldBoard> Make() {
        WorldBoard::QueueStore q{[this] { return queueText; }, [this](const std::string& t) { queueText = t; }};
        return std::make_unique<WorldBoard>(&http, account, q, [this] { return now; });
    }
    // The closing quote is part of the search, so a step that merely begins with the given name
    // does not match.
    bool Traced(const std::string& step) const {
        for (const std::string& l : trace)
            if (l.find("\"step\":\"" + step + "\"") != std::string::npos) return true;
        return false;
    }
    // The Update that takes in the 201 also sends the request for a ticket at `level`, which is
    // left pending for the caller. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void Register(int level = 1) {
        ASSERT_TRUE(board->Register("Ada 99"));
        ASSERT_TRUE(http.Answer(201, std::string("{\"id\":7,\"token\":\"") + kToken + "\"}"));
        board->Update(level);
        ASSERT_TRUE(board->Registered());
    }
    // Registers and takes the ticket the board then asks for at `level`.
    void Ticketed(int level = 1, uint32_t seed = 4000000000u) {
        Register(level);
        ASSERT_NE(http.Next(), nullptr);
        ASSERT_EQ(http.Next()->path, "/v1/runs/start");
        http.Answer(200, TicketJson("tk1", seed, level, now, now + 2 * 3600 * 1000));
        board->Update(level);
    }
};

// The edges are 3 and 16 characters: "AB" is too short and the 17 letters up to Q too long. Spaces
// may stand inside a name but not at its ends. The accented name is 5 letters in 7 bytes, within
// the limits either way, so it is refused for its bytes.
TEST(WorldBoardNames, TheServersRuleForNames) {
    const std::pair<const char*, bool> cases[] = {
        {"Ada", true},           {"Ada 99", true},  {"ABCDEFGHIJKLMNOP", true}, {"AB", false},
        {"ABCDEFGHIJKLMNOPQ", false}, {" Ada", false}, {"Ada ", false},          {"Ad'a", false},
        {"Ada;--", false},       {"Ad\na", false},  {"\xc3\xa9l\xc3\xa8ve", false}, {"", false},
    };
    for (auto [name, ok] : cases) EXPECT_EQ(WorldBoard::NameAllowed(name), ok) << name;
}

TEST_F(WorldBoardTest, RegisteringKeepsTheKeyAndSaysWhyANameWasNotTaken) {
    EXPECT_FALSE(board->Register("x"));  // refused before anything is sent
    EXPECT_TRUE(http.Calls().empty());

    // Status 0 means no answer came at all. It ends like the 503, as Unreachable, so trouble with
    // the server is not blamed on the name.
    const std::pair<int, WorldBoard::NameState> refusals[] = {
        {409, WorldBoard::NameState::Taken}, {400, WorldBoard::NameState::Refused}, {0, WorldBoard::NameState::Unreachable},
        {503, WorldBoard::NameState::Unreachable}};
    for (auto [status, state] : refusals) {
        // Accepted anew on each pass: a refusal leaves the board free to try again, even with the
        // same name.
        ASSERT_TRUE(board->Register("Ada 99"));
        EXPECT_EQ(board->Naming(), WorldBoard::NameState::Sending);
        if (status == 0) http.Fail();
        else http.Answer(status, "{\"error\":\"x\",\"message\":\"y\"}");
        board->Update(1);
        EXPECT_EQ(board->Naming(), state) << status;
        EXPECT_FALSE(board->Registered());
    }
    const vt::HttpRequest& sent = http.Calls().back().request;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/players");
    EXPECT_EQ(sent.body, "{\"name\":\"Ada 99\"}");
    EXPECT_TRUE(sent.bearer.empty());

    Register();
    EXPECT_EQ(board->PlayerId(), 7);
    EXPECT_EQ(account.GetString("token"), kToken);
    EXPECT_EQ(board->PlayerName(), "Ada 99");
}

TEST_F(WorldBoardTest, ATicketIsFetchedAheadForTheStoredLevelAndUsedOnce) {
    Register(3);
    ASSERT_NE(http.Next(), nullptr);
    EXPECT_EQ(http.Next()->path, "/v1/runs/start");
    EXPECT_EQ(http.Next()->body, "{\"level\":3}");
    EXPECT_EQ(http.Next()->bearer, kToken);
    board->Update(3);  // one request at a time
    EXPECT_EQ(http.Pending(), 1u);

    http.Answer(200, TicketJson("tk3", 4000000000u, 3, now, now + 2 * 3600 * 1000));
    board->Update(3);
    EXPECT_TRUE(board->HasTicket(3));
    EXPECT_FALSE(board->HasTicket(4));  // a ticket is for its level only

    // A new board on the same account (the next launch) has it too.
    auto next = Make();
    EXPECT_TRUE(next->HasTicket(3));
    auto t = next->TakeTicket(3);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->seed, 4000000000u);
    EXPECT_EQ(t->id, "tk3");
    EXPECT_FALSE(next->HasTicket(3));
    // The first board could see this ticket as well, but taking it through the second removed it
    // for both, so one ticket cannot start two runs.
    EXPECT_FALSE(board->TakeTicket(3));
}

TEST_F(WorldBoardTest, ATicketNearItsEndOrForAnotherLevelIsReplaced) {
    Register();
    board->Update(1);
    http.Answer(200, TicketJson("old", 5, 1, now, now + values::kTicketMarginMs + 1000));
    board->Update(1);
    EXPECT_TRUE(board->HasTicket(1));
    // The ticket had the margin plus 1000 ms left. After 2000 ms it has the margin less 1000 ms,
    // so it no longer counts although it has not yet expired.
    now += 2000;
    EXPECT_FALSE(board->HasTicket(1));
    board->Update(1);
    ASSERT_NE(http.Next(), nullptr);
    EXPECT_EQ(http.Next()->path, "/v1/runs/start");
    // An answer for another level than asked is no ticket.
    http.Answer(200, TicketJson("wrong", 5, 2, now, now + 3600 * 1000));
    board->Update(1);
    EXPECT_FALSE(board->HasTicket(1));
    EXPECT_FALSE(board->HasTicket(2));
}

TEST_F(WorldBoardTest, AFinishedRunIsPostedWithItsTicketAndTheRankKept) {
    Ticketed();
    auto t = board->TakeTicket(1);
    ASSERT_TRUE(t);
    // The length is given because the text holds a zero byte; without it the string would end
    // after 5 of its 20 bytes.
    const std::string replay("VTRP\x01\x00\xff replay bytes", 20);
    board->RunEnded(*t, replay);
    const vt::HttpRequest* post = http.Next();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->path, "/v1/runs");
    EXPECT_EQ(post->bearer, kToken);
    EXPECT_EQ(post->body, "{\"ticket\":\"tk1\",\"replay\":\"" + vt::Base64Encode(replay) + "\"}");
    // The run stays queued while its post is under way and leaves only once the answer is taken
    // in.
    EXPECT_EQ(board->Queued(), 1u);
    http.Answer(200, "{\"accepted\":true,\"score\":41,\"rank\":3}");
    board->Update(1);
    EXPECT_EQ(board->Queued(), 0u);
    EXPECT_EQ(board->LastRank(), 3);
    EXPECT_EQ(queueText, "");
    EXPECT_TRUE(Traced("accepted"));
}

TEST_F(WorldBoardTest, ARefusedRunIsNotTriedAgain) {
    Ticketed();
    auto t = board->TakeTicket(1);
    for (const char* answer : {"{\"accepted\":false,\"reason\":\"wrong_seed\"}"}) {
        board->RunEnded(*t, "replay");
        // The path picks out the run's post, since after an Update a request for the next ticket
        // can be pending beside it.
        ASSERT_TRUE(http.Answer(200, answer, "/v1/runs"));
        board->Update(1);
    }
    board->RunEnded(*t, "replay");
    ASSERT_TRUE(http.Answer(413, "{\"error\":\"too_large\",\"message\":\"m\"}", "/v1/runs"));
    board->Update(1);
    EXPECT_EQ(board->Queued(), 0u);
    EXPECT_FALSE(board->LastRank());
    EXPECT_TRUE(Traced("refused"));
    // Moves past the retry wait, so a run still kept would be posted by the next Update and show
    // up as an unanswered call.
    now += values::kRetryMaxMs;
    board->Update(1);
    for (const auto& c : http.Calls()) EXPECT_TRUE(c.answered || c.request.path != "/v1/runs");
}

TEST_F(WorldBoardTest, OfflineRunsWaitInABoundedQueueThatOutlivesTheLaunch) {
    Ticketed();
    auto t = board->TakeTicket(1);
    http.FailAll();  // the ticket asked for next
    board->Update(1);
    // Runs are numbered from 0 and three more are ended than the queue holds, so runs 0, 1 and 2
    // are pushed out. They share one ticket; only the replay text tells them apart.
    for (size_t i = 0; i < values::kQueuedRunsKept + 3; ++i) {
        board->RunEnded(*t, "run " + std::to_string(i));
        http.FailAll();
        board->Update(1);
    }
    EXPECT_EQ(board->Queued(), values::kQueuedRunsKept);
    EXPECT_TRUE(Traced("queued"));
    // The oldest went: the first kept is run 3.
    EXPECT_EQ(queueText.substr(0, queueText.find('\n')),
              "{\"ticket\":\"tk1\",\"replay\":\"" + vt::Base64Encode("run 3") + "\"}");

    // Not tried again before its wait is over, then tried, oldest first.
    const size_t before = http.Calls().size();
    board->Update(1);
    // This Update may still ask for a ticket, so the new calls are judged by their path and not by
    // their number.
    for (size_t i = before; i < http.Calls().size(); ++i) EXPECT_NE(http.Calls()[i].request.path, "/v1/runs");
    now += values::kRetryMaxMs;

    // The next launch reads the queue and sends it.
    auto next = Make();
    EXPECT_EQ(next->Queued(), values::kQueuedRunsKept);
    next->Update(1);
    const vt::HttpRequest* post = nullptr;
    for (const auto& c : http.Calls())
        if (!c.answered && c.request.path == "/v1/runs") post = &c.request;
    ASSERT_NE(post, nullptr);
    EXPECT_NE(post->body.find(vt::Base64Encode("run 3")), std::string::npos);
}

TEST_F(WorldBoardTest, TheTokenIsNeverTraced) {
    Ticketed();
    auto t = board->TakeTicket(1);
    board->RunEnded(*t, "replay");
    while (http.Next()) http.Answer(200, "{\"accepted\":true,\"score\":1,\"rank\":1}");
    board->Update(1);
    board->RefreshBoard();
    http.Answer(200, "{\"top\":[],\"around\":[],\"players\":0}");
    board->Update(1);
    // With no lines at all, the loop below would pass without having checked anything.
    ASSERT_FALSE(trace.empty());
    for (const std::string& line : trace) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST(WorldBoardOff, WithoutAServerNothingIsAskedOrStored) {
    vt::Prefs account;
    // A word no queue would write, so that even storing an empty queue would be noticed.
    std::string saved = "untouched";
    WorldBoard board(nullptr, account, {[] { return std::string(); }, [&](const std::string& t) { saved = t; }},
                     [] { return kStart; });
    EXPECT_FALSE(board.Enabled());
    EXPECT_FALSE(board.Register("Ada 99"));
    board.Update(1);
    board.RefreshBoard();
    // The ticket is made by hand because a board without a server cannot fetch one.
    board.RunEnded({"tk", 1, 1, 0, kStart * 2}, "replay");
    EXPECT_FALSE(board.HasTicket(1));
    EXPECT_TRUE(account.Values().empty());
    EXPECT_EQ(saved, "untouched");
}

TEST(WorldBoardAnswers, BoardsAndTicketsReadStrictly) {
    auto b = WorldBoard::ParseBoard(
        "{\"top\":[{\"rank\":2,\"id\":9,\"name\":\"Bo\\u0007b\",\"score\":50,\"level\":2,\"run\":12},"
        "{\"rank\":1,\"id\":7,\"name\":\"Ada 99\",\"score\":812,\"level\":12,\"run\":55},{\"rank\":\"x\"}],"
        "\"around\":[],\"players\":2}");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->top.size(), 2u);  // the broken entry left out, the rest in rank order
    // Names come out in capitals, whatever case the server sent.
    EXPECT_EQ(b->top[0].name, "ADA 99");
    EXPECT_EQ(b->top[1].name, "BO?B");  // only what a name may hold is drawn
    EXPECT_EQ(b->players, 2);
    // A top entry that is an object with a bad field is merely left out, as above, but one that is
    // no object, text after the end or a cut-off answer refuses the whole board.
    for (const char* bad : {"", "[]", "{\"top\":3}", "{\"top\":[1]}", "{} x", "{\"top\":[{\"rank\":1}"})
        EXPECT_FALSE(WorldBoard::ParseBoard(bad)) << bad;

    // 4294967295 is the largest seed a uint32_t holds. The times 1 and 2 are long past, yet the
    // ticket parses: expiry is judged by the board, which has the clock.
    EXPECT_TRUE(WorldBoard::ParseTicket(TicketJson("a", 4294967295u, 1, 1, 2)));
    for (const std::string& bad : {TicketJson("", 1, 1, 1, 2), TicketJson("a", 1, 0, 1, 2),
                                   std::string("{\"ticket\":\"a\",\"seed\":4294967296,\"level\":1}"),
                                   std::string("{\"ticket\":\"a\",\"seed\":-1,\"level\":1}"),
                                   std::string("{\"ticket\":\"a\",\"seed\":1.5,\"level\":1}")})
        EXPECT_FALSE(WorldBoard::ParseTicket(bad)) << bad;
}

}  // namespace
}  // namespace Vantrel
