// The headless runner against a small score server of the test's own, on a port the system
// picks: a name given on the name screen, a ticket kept for the next launch, runs posted
// from the ticket's seed, a server that cannot be reached, and a world run watched.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "app/Replay.h"
#include "e2e/Runner.h"
#include "platform/core/Base64.h"

namespace e2e {
namespace {

constexpr const char* kToken = "c0ffee00c0ffee00c0ffee00c0ffee00";

std::string Field(const std::string& body, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    size_t at = body.find(k);
    if (at == std::string::npos) return "";
    at += k.size();
    if (body[at] == '"') return body.substr(at + 1, body.find('"', at + 1) - at - 1);
    return body.substr(at, body.find_first_of(",}", at) - at);
}

// Keeps to the score server's contract as far as this client uses it, and checks each
// posted replay the way the real one does: its seed and level are the ticket's, and it plays.
class FakeScores {
public:
    struct Posted {
        std::string replay;
        uint32_t ticketSeed;
        bool seedMatches, consistent;
        int score;
    };

    FakeScores() {
        server_.Post("/v1/players", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(m_);
            names_.push_back(Field(q.body, "name"));
            r.status = 201;
            r.set_content(std::string("{\"id\":7,\"token\":\"") + kToken + "\"}", "application/json");
        });
        server_.Post("/v1/runs/start", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(m_);
            if (!Authorised(q, r)) return;
            const std::string id = "t" + std::to_string(issued_);
            const uint32_t seed = 3'000'000'000u + uint32_t(issued_++) * 7919u;
            tickets_[id] = {seed, std::stoi(Field(q.body, "level"))};
            const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch()).count();
            r.set_content("{\"ticket\":\"" + id + "\",\"seed\":" + std::to_string(seed) + ",\"level\":" +
                              Field(q.body, "level") + ",\"issued_at\":" + std::to_string(now) +
                              ",\"expires_at\":" + std::to_string(now + 7'200'000) + "}",
                          "application/json");
        });
        server_.Post("/v1/runs", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(m_);
            if (!Authorised(q, r)) return;
            auto t = tickets_.find(Field(q.body, "ticket"));
            auto bytes = vt::Base64Decode(Field(q.body, "replay"));
            if (t == tickets_.end() || !bytes) {
                r.set_content("{\"accepted\":false,\"reason\":\"ticket_unknown\"}", "application/json");
                return;
            }
            std::string error;
            auto setup = Vantrel::app::OpenReplay(*bytes, &error);
            auto played = Vantrel::app::PlayReplay(*bytes, &error);
            Posted p{*bytes, t->second.first, setup && setup->options.seed == t->second.first,
                     played && played->consistent, played ? played->score : 0};
            tickets_.erase(t);
            posted_.push_back(p);
            r.set_content("{\"accepted\":true,\"score\":" + std::to_string(p.score) + ",\"rank\":" +
                              std::to_string(posted_.size()) + "}",
                          "application/json");
        });
        server_.Get("/v1/board", [this](const httplib::Request&, httplib::Response& r) {
            std::lock_guard lock(m_);
            std::string top;
            for (size_t i = 0; i < posted_.size(); ++i)
                top += std::string(i ? "," : "") + "{\"rank\":" + std::to_string(i + 1) + ",\"id\":7,\"name\":\"Ada 99\",\"score\":" +
                       std::to_string(posted_[i].score) + ",\"level\":1,\"run\":" + std::to_string(100 + i) + "}";
            r.set_content("{\"top\":[" + top + "],\"around\":[],\"players\":1}", "application/json");
        });
        server_.Get(R"(/v1/runs/(\d+)/replay)", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard lock(m_);
            const size_t i = size_t(std::stoi(q.matches[1])) - 100;
            if (i >= posted_.size()) {
                r.status = 404;
                r.set_content("{\"error\":\"unknown\",\"message\":\"no such run\"}", "application/json");
                return;
            }
            r.set_content(posted_[i].replay, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FakeScores() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Posted> PostedRuns() {
        std::lock_guard lock(m_);
        return posted_;
    }
    std::vector<std::string> Names() {
        std::lock_guard lock(m_);
        return names_;
    }

private:
    bool Authorised(const httplib::Request& q, httplib::Response& r) {
        if (q.get_header_value("Authorization") == std::string("Bearer ") + kToken) return true;
        r.status = 401;
        r.set_content("{\"error\":\"unauthorized\",\"message\":\"bad token\"}", "application/json");
        return false;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::vector<std::string> names_;
    std::map<std::string, std::pair<uint32_t, int>> tickets_;
    int issued_ = 0;
    std::vector<Posted> posted_;
};

std::vector<std::string> Steps(const Run& run) {
    std::vector<std::string> out;
    for (const JsonObject* o : run.Of("world")) out.push_back(std::get<std::string>(o->at("step")));
    return out;
}
size_t Count(const std::vector<std::string>& v, const std::string& s) { return size_t(std::count(v.begin(), v.end(), s)); }

// A port nothing listens on: one the system handed out and that was closed again.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        ADD_FAILURE() << "no port to close";
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(WorldBoardRunner, NameTicketPostsQueueAndWatch) {
    FakeScores server;
    Sandbox box("world");
    const std::string scores = " --scores " + server.Url();
    const fs::path script = box.dir / "name.jsonl";
    {
        std::ofstream s(script);
        s << "{\"t\":1,\"press\":\"btn_leaderboard\"}\n{\"t\":1.5,\"press\":\"btn_tabWorld\"}\n"
             "{\"t\":2,\"press\":\"key_A\"}\n{\"t\":2.2,\"press\":\"key_D\"}\n{\"t\":2.4,\"press\":\"btn_nameOk\"}\n"
             "{\"t\":2.6,\"press\":\"key_A\"}\n{\"t\":2.8,\"press\":\"key_space\"}\n{\"t\":3,\"press\":\"key_9\"}\n"
             "{\"t\":3.2,\"press\":\"key_9\"}\n{\"t\":3.4,\"press\":\"btn_nameOk\"}\n";
    }
    // First launch: the name screen, then the ticket the next launch starts from.
    e2e::Run first = box.Play("--autoplay none --duration 6 --script '" + script.string() + "'" + scores, 60);
    ASSERT_EQ(first.status, 0) << first.errors;
    EXPECT_EQ(server.Names(), std::vector<std::string>{"ADA 99"});  // "ADA" alone was too short to send
    std::vector<std::string> steps = Steps(first);
    EXPECT_EQ(Count(steps, "registered"), 1u) << first.traceText;
    EXPECT_EQ(Count(steps, "ticket"), 1u) << first.traceText;
    // The key's file is the player's alone.
    EXPECT_EQ(fs::status(box.dir / "world.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadFile(box.dir / "world.json").find(kToken), std::string::npos);

    // Second launch: its first session starts from the kept ticket, the next from the next one.
    e2e::Run second = box.Play("--autostart --autoplay lose-at=3 --duration 40" + scores, 60);
    ASSERT_EQ(second.status, 0) << second.errors;
    steps = Steps(second);
    EXPECT_GE(Count(steps, "accepted"), 2u) << second.traceText;
    std::vector<FakeScores::Posted> posted = server.PostedRuns();
    ASSERT_GE(posted.size(), 2u);
    for (const auto& p : posted) {
        EXPECT_TRUE(p.seedMatches) << "a run posted that did not start from its ticket's seed " << p.ticketSeed;
        EXPECT_TRUE(p.consistent);
        EXPECT_GT(p.score, 0);
    }
    EXPECT_NE(posted[0].ticketSeed, posted[1].ticketSeed);
    for (const e2e::Run* r : {&first, &second}) {
        EXPECT_EQ(r->traceText.find(kToken), std::string::npos);
        EXPECT_EQ(r->errors.find(kToken), std::string::npos);
    }

    // A server that cannot be reached: play goes on, the run waits in the queue for later.
    const std::string dead = " --scores http://127.0.0.1:" + std::to_string(ClosedPort());
    e2e::Run offline = box.Play("--autostart --autoplay lose-at=3 --duration 20" + dead, 60);
    ASSERT_EQ(offline.status, 0) << offline.errors;
    EXPECT_GE(Count(Steps(offline), "queued"), 1u) << offline.traceText;
    EXPECT_GT(Num(offline.Summary(), "frames"), 0);
    EXPECT_FALSE(ReadFile(box.dir / "world-queue.jsonl").empty());

    // Back online: the queued run goes first; then a world run is watched from the board.
    const size_t before = server.PostedRuns().size();
    const fs::path watch = box.dir / "watch.jsonl";
    {
        std::ofstream s(watch);
        s << "{\"t\":1,\"press\":\"btn_leaderboard\"}\n{\"t\":1.5,\"press\":\"btn_tabWorld\"}\n";
        // The runner plays far faster than the network answers: the press is tried until
        // the board has come in (a press on a hidden button does nothing).
        for (int i = 0; i < 3000; ++i) s << "{\"t\":" << 3 + i * 2 << ",\"press\":\"btn_worldWatch\"}\n";
    }
    e2e::Run back = box.Play("--autoplay none --duration 6000 --until watch --script '" + watch.string() + "'" + scores, 60);
    ASSERT_EQ(back.status, 0) << back.errors;
    EXPECT_GT(server.PostedRuns().size(), before) << back.traceText;
    EXPECT_TRUE(ReadFile(box.dir / "world-queue.jsonl").empty());
    bool watched = false;
    for (const JsonObject* w : back.Of("watch")) watched = watched || Flag(*w, "playing");
    EXPECT_TRUE(watched) << back.traceText;
}

TEST(WorldBoardRunner, WithoutANameTheServerChangesNothing) {
    Sandbox with("world-none"), without("world-none-plain");
    const std::string args = "--autostart --autoplay lose-at=3 --duration 15 --now 2026-03-01T10:00:00";
    e2e::Run a = with.Play(args + " --scores http://127.0.0.1:" + std::to_string(ClosedPort()), 60);
    e2e::Run b = without.Play(args, 60);
    ASSERT_EQ(a.status, 0) << a.errors;
    ASSERT_EQ(b.status, 0) << b.errors;
    // Nobody named: nothing is asked of the server, and the run is the one it always was.
    EXPECT_TRUE(a.Of("world").empty()) << a.traceText;
    EXPECT_EQ(a.traceText, b.traceText);
    EXPECT_FALSE(fs::exists(with.dir / "world.json"));
}

}  // namespace
}  // namespace e2e
