// The real server killed with SIGKILL while players post, again and again: every run it
// answered "accepted" is on the board when it comes back, and the database opens cleanly
// (the server checks it on start). VANTREL_KILL_CYCLES sets how many kills (scripts/
// scores-durability.sh runs 200; the suite runs 20).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/scores/Crypto.h"
#include "app/scores/ScoresFixture.h"

namespace Vantrel::app::scores {
namespace {

using namespace testing;

// A status of 0 means that no complete response came back. The client threads below take it as the
// sign that the server has been killed.
struct Reply {
    int status = 0;
    std::string body;
};

Reply Call(int port, const std::string& method, const std::string& path, const std::string& body = "",
           const std::string& token = "") {
    Reply out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // After 10 seconds without data recv fails and the read loop ends, so a silent server cannot
    // hang a client thread.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return out;
    }
    // "Connection: close" lets the reader take the end of the stream as the end of the response.
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                      (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Without MSG_NOSIGNAL, writing to a server that was just killed would raise SIGPIPE and end
    // the test process.
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) {
        ::close(fd);
        return out;
    }
    std::string all;
    char buf[8192];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, size_t(n));
    ::close(fd);
    const size_t end = all.find("\r\n\r\n");
    // "HTTP/1.1 " is 9 characters and the code takes 3 more, so fewer than 12 bytes cannot hold a
    // status.
    if (all.size() < 12 || end == std::string::npos) return out;
    out.status = std::atoi(all.c_str() + 9);
    out.body = all.substr(end + 4);
    return out;
}

// The server as its own process, on a free port it reports on standard output.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    // Forks a child whose standard output is a pipe and waits for its first line, a JSON object
    // with the port. If the server cannot start, port stays 0, which the tests assert against.
    explicit ServerProcess(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            // Bot runs are recorded faster than they could be played and posted at once, so the
            // hour of tolerance keeps them from being refused as too fast.
            execl(VANTREL_SCORES_BINARY, VANTREL_SCORES_BINARY, "--port", "0", "--db", db.c_str(), "--rate", "0",
                  "--tolerance-ms", "3600000", nullptr);
            // Reached only when execl fails. _exit leaves alone the exit handlers and output
            // buffers copied from the test process.
            _exit(127);
        }
        // While the parent held this end open, the read below would not see end of file if the
        // child died without printing a line.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port = std::atoi(Members(line)["port"].c_str());
    }
    void Kill() {
        // Killing twice does nothing the second time, which the destructor relies on after an
        // explicit Kill. waitpid returns once the process is gone, so the next server does not
        // overlap it on the database.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~ServerProcess() { Kill(); }
};

TEST(DurabilityTest, EveryAcceptedRunOutlivesAKillOfTheServer) {
    const char* env = std::getenv("VANTREL_KILL_CYCLES");
    // Text that is not a number gives 0 cycles, and the test then fails because nothing was
    // accepted.
    const int cycles = env ? std::atoi(env) : 20;
    std::string skip;
    // Declared before the server processes, so the folder is removed after the last of them has
    // been killed.
    auto db = MakeTestStore("sqlite", &skip);
    db->store.reset();  // the server process owns it

    struct Player {
        std::string token;
    };
    std::vector<Player> players;
    {
        // This server is killed at the end of the block, so the players and their tokens must
        // outlive a kill too.
        ServerProcess s(db->where);
        ASSERT_GT(s.port, 0);
        for (int i = 0; i < 3; ++i) {
            const Reply r = Call(s.port, "POST", "/v1/players", "{\"name\":\"Killer " + std::to_string(i) + "\"}");
            ASSERT_EQ(r.status, 201);
            players.push_back({Members(r.body)["token"]});
        }
    }
    std::mutex record;  // the simulation plays one run at a time in this process too
    std::mutex acceptedMutex;
    struct Accepted {
        std::string run, bytes;
        size_t player;
    };
    std::vector<Accepted> accepted;
    // The fixed seed repeats the same kill delays on each run of the test, though thread timing
    // still varies.
    std::mt19937 rng(11);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        ServerProcess s(db->where);
        ASSERT_GT(s.port, 0) << "the server did not start again after kill " << cycle;
        std::atomic<bool> down{false};
        std::atomic<int> posted{0};
        std::vector<std::thread> clients;
        for (size_t i = 0; i < players.size(); ++i)
            clients.emplace_back([&, i] {
                const Player& p = players[i];
                // Cycle 2, client 1 gets seed 2 * 31 + 1 = 63. With three clients no two seeds
                // coincide.
                std::mt19937 mine(unsigned(cycle * 31 + int(i)));
                while (!down) {
                    const Reply t = Call(s.port, "POST", "/v1/runs/start", "{}", p.token);
                    if (t.status != 200) return;
                    auto m = Members(t.body);
                    RecordedRun run;
                    {
                        std::lock_guard lock(record);
                        // Losing at a score of 1 to 4 keeps the runs short, so posts come often.
                        run = RecordRun(std::strtoul(m["seed"].c_str(), nullptr, 10), 1, 1 + int(mine() % 4));
                    }
                    const Reply r = Call(s.port, "POST", "/v1/runs",
                                         "{\"ticket\":\"" + m["ticket"] + "\",\"replay\":\"" + Base64Encode(run.bytes) + "\"}",
                                         p.token);
                    if (r.status != 200) return;
                    auto a = Members(r.body);
                    // A run is listed once its answer has arrived. One whose answer was cut off by
                    // the kill is not listed, since the server promised nothing about it.
                    if (a["accepted"] == "true") {
                        std::lock_guard lock(acceptedMutex);
                        accepted.push_back({a["run"], run.bytes, i});
                        ++posted;
                    }
                }
            });
        // Killed at a moment of its own each time, once posts are going.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (posted < 1 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(posted.load(), 1) << "no run was accepted in a minute after restart " << cycle;
        // Waits 0 to 59 ms more, so that kills land at different points of a request.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
        s.Kill();
        down = true;
        // The threads hold references to this cycle's locals, so they must end before the scope
        // does.
        for (auto& c : clients) c.join();
    }
    ServerProcess s(db->where);
    ASSERT_GT(s.port, 0) << "the database does not open after the last kill";
    ASSERT_FALSE(accepted.empty());
    std::set<size_t> onBoard;
    // Runs from the first cycle are checked as well as the latest, so each has outlived the later
    // kills too.
    for (const Accepted& a : accepted) {
        const Reply r = Call(s.port, "GET", "/v1/runs/" + a.run + "/replay");
        ASSERT_EQ(r.status, 200) << "accepted run " << a.run << " is gone";
        EXPECT_EQ(r.body, a.bytes);
        // The board counts players, not runs, so several runs by one player make one entry here.
        onBoard.insert(a.player);
    }
    EXPECT_EQ(Members(Call(s.port, "GET", "/v1/board").body)["players"], std::to_string(onBoard.size()));
    std::cout << accepted.size() << " runs answered \"accepted\" across " << cycles << " kills, all on the board\n";
}

}  // namespace
}  // namespace Vantrel::app::scores
