// The score server under load, on loopback only, bounded in count and time. It starts the real
// server (its own process, a free port) and measures:
//   1. verified posts a second per core for one-minute runs (goal >= 50): tickets for real
//      runs of the perfect bot are issued, the runs recorded from their seeds here, and after a
//      minute (the server checks that the runs could have been played in the time) they are
//      all posted at once; "per core" divides by the processor time the server used;
//   2. board reads a second and their p99 latency with 1 000 000 players stored, for the top
//      10 and for a player's neighbourhood (goal p99 <= 5 ms), on SQLite and, when
//      VANTREL_TEST_PG names one (bash scripts/with-postgres.sh build/scores_load), PostgreSQL;
//   3. the server's resident memory under that load.
// Arguments: [posts (default 240)] [players (default 1000000)] [seconds of reads per kind (default 5)].
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Replay.h"
#include "platform/core/Json.h"
#include "app/scores/Crypto.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

// Reads the members of one JSON object into strings. String values go through the reader's own
// parsing, while others keep their raw text, so a number can go to atoi and a boolean compares
// with "true". A member that is absent reads as an empty string through operator[].
std::map<std::string, std::string> Members(const std::string& json) {
    std::map<std::string, std::string> out;
    vt::JsonReader in(json);
    in.Object([&](std::string key) {
        if (in.Peek() == '"') return in.String(out[key]);
        // The positions before and after the skip bound the raw value: {"port":8123} stores
        // "8123".
        const size_t from = in.Pos();
        if (!in.Skip(16)) return false;
        out[key] = std::string(in.Text().substr(from, in.Pos() - from));
        return true;
    });
    return out;
}

// Owns one server process. The constructor blocks until the child has printed its first line, a
// JSON object with the port it chose, or has closed its output. If that fails the port stays 0,
// which callers must check before connecting. The destructor stops the process and waits for it.
struct Server {
    pid_t pid = -1;
    int port = 0;
    Server(const std::string& db, std::vector<std::string> extra = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> args = {VANTREL_SCORES_BINARY, "--port", "0", "--db", db, "--rate", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            // These pointers refer to the strings in `args`, which must stay unchanged until
            // execv; the list has to end in a null pointer.
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves without flushing the stdio buffers
            // copied from the parent, which would print their contents twice.
            _exit(127);
        }
        // The parent must give up its own write end, or the read below would never see the end of
        // the pipe when the child dies before printing a newline.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port = std::atoi(Members(line)["port"].c_str());
    }
    ~Server() {
        // A pid of -1, left by a failed pipe or fork, must not reach kill, where it would mean
        // every process this one may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // Processor seconds the server has used (user + system).
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        // The process name in field 2 stands in parentheses and may itself hold spaces or
        // brackets, so splitting starts after the last ')' and the space behind it, at field 3.
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string f;
        long long utime = 0, stime = 0;
        for (int i = 3; fields >> f; ++i) {
            if (i == 14) utime = std::atoll(f.c_str());
            if (i == 15) {
                stime = std::atoll(f.c_str());
                break;
            }
        }
        // Fields 14 and 15 count clock ticks: 250 + 50 ticks at 100 a second are 3.0 s.
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    // Gives 0 when the figure cannot be read, which leaves the running maximum of the callers
    // unchanged.
    long RssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
};

// Plays the level from the given seed and returns the replay of the first run that ends, or empty
// bytes if none ends within 36000 frames, which is 600 simulated seconds. `played` receives the
// length of the recorded run.
std::string RecordPerfect(uint32_t seed, int level, double* played) {
    app::Options o;
    o.headless = true;
    o.seed = seed;
    o.autostart = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.now = vt::ParseIso("2026-03-01T10:00:00");
    vt::Prefs::Map stored{{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}};
    app::GameSession session(o, vt::Prefs(stored));
    app::Autoplay bot(o.autoplay, 0, *session.scene, session.world);
    app::ReplayRecorder recorder(session);
    std::string bytes;
    recorder.onRunEnded = [&](const app::RunRecord& r) {
        if (bytes.empty()) bytes = recorder.Replay(r);
    };
    session.Build();
    const double dt = 1.0 / 60.0;
    for (int f = 0; bytes.empty() && f < 60 * 600; ++f) {
        bot.BeforeFrame();
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        session.AutostartAfterFrame();
    }
    recorder.Close();
    std::string error;
    *played = 0;
    // The length is summed from the frames in the replay itself and not taken from the session
    // clock. It stays 0 if the bytes cannot be opened.
    if (auto in = vt::replay::Reader::Open(bytes, app::ReplayLimits(), &error)) {
        vt::replay::Frame fr;
        while (in->Next(fr)) *played += fr.dt;
    }
    return bytes;
}

// Sorts its own copy, so the caller's order is kept. With 150 values and p = 0.99 the index is
// 148, the second largest; the bound keeps p = 1 on the last value.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void Posts(const std::string& dir, int count) {
    Server s(dir + "/posts.db", {"--threads", "8"});
    if (s.port <= 0) {
        std::printf("posts: the server did not start\n");
        return;
    }
    httplib::Client c("127.0.0.1", s.port);
    const int kLevel = 60;  // the perfect bot's run here is about a minute
    struct Job {
        std::string token, ticket, body;
    };
    std::vector<Job> jobs;
    std::vector<std::string> tokens;
    for (int p = 0; p < 16; ++p) {
        auto r = c.Post("/v1/players", "{\"name\":\"Load " + std::to_string(p) + "\"}", "application/json");
        if (!r || r->status != 201) {
            std::printf("posts: could not register\n");
            return;
        }
        tokens.push_back(Members(r->body)["token"]);
    }
    // The wait before posting counts from here, so time spent recording is part of it: if the
    // longest run is 60 s and 20 s have passed by then, about 40.5 s are slept.
    const auto issued = Clock::now();
    for (int i = 0; i < count; ++i) {
        // Tickets go round the 16 players in turn, so 240 posts give each of them 15.
        const std::string& token = tokens[size_t(i) % tokens.size()];
        httplib::Headers h{{"Authorization", "Bearer " + token}};
        auto r = c.Post("/v1/runs/start", h, "{\"level\":" + std::to_string(kLevel) + "}", "application/json");
        if (!r || r->status != 200) {
            std::printf("posts: no ticket\n");
            return;
        }
        auto m = Members(r->body);
        // Until the run is recorded, `body` holds the seed as text; the loop below reads it and
        // then overwrites it with the finished request.
        jobs.push_back({token, m["ticket"], m["seed"]});
    }
    double played = 0, longest = 0;
    const auto recordStart = Clock::now();
    for (Job& j : jobs) {
        double p = 0;
        const std::string bytes = RecordPerfect(uint32_t(std::strtoul(j.body.c_str(), nullptr, 10)), kLevel, &p);
        played += p;
        longest = std::max(longest, p);
        j.body = "{\"ticket\":\"" + j.ticket + "\",\"replay\":\"" + app::scores::Base64Encode(bytes) + "\"}";
    }
    std::printf("posts: %d runs of the perfect bot on level %d recorded here in %.1f s (%.1f s of play each on average)\n",
                count, kLevel, std::chrono::duration<double>(Clock::now() - recordStart).count(), played / count);
    {
        // The playback alone, in this process, for the share of a post's cost it is.
        double p = 0;
        const std::string one = RecordPerfect(uint32_t(std::strtoul("12345", nullptr, 10)), kLevel, &p);
        timespec a{}, b{};
        const int n = 20;
        // This clock counts only the processor time of the calling thread, so waiting and other
        // processes do not enter the figure.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        for (int i = 0; i < n; ++i) {
            std::string error;
            app::PlayReplay(one, &error);
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        const double ms = ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) * 1e-6) / n;
        std::printf("posts: playing one such replay back takes %.1f ms of a core (%.1f s of play)\n", ms, p);
    }
    // The runs could not have been played before their time had passed.
    std::this_thread::sleep_until(issued + std::chrono::duration<double>(longest + 0.5));
    // Taken after start-up and ticket issue, so that only the posts are charged to the server.
    const double cpu0 = s.CpuSeconds();
    std::atomic<size_t> next{0};
    std::atomic<int> accepted{0}, refused{0};
    long rss = 0;
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            httplib::Client cl("127.0.0.1", s.port);
            cl.set_keep_alive(true);
            cl.set_tcp_nodelay(true);
            cl.set_read_timeout(60, 0);
            // The atomic increment hands each job to exactly one thread. Every thread takes one
            // index past the end before it stops, so `next` finishes above the job count.
            for (size_t i; (i = next++) < jobs.size();) {
                httplib::Headers h{{"Authorization", "Bearer " + jobs[i].token}};
                auto r = cl.Post("/v1/runs", h, jobs[i].body, "application/json");
                if (r && r->status == 200 && Members(r->body)["accepted"] == "true") ++accepted;
                else ++refused;
            }
        });
    // Samples memory until the last job is handed out, not until it is answered; the joins below
    // wait for the answers.
    while (next < jobs.size()) {
        rss = std::max(rss, s.RssKb());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = s.CpuSeconds() - cpu0;
    // Dividing by processor time makes the figure independent of how many cores the server kept
    // busy: 240 accepted posts for 3.2 s give 75 per core.
    const double perCore = cpu > 0 ? accepted / cpu : 0;
    std::printf("posts: %d accepted, %d refused in %.2f s = %.1f verified posts/s; server processor time %.2f s = "
                "%.1f posts/s per core (goal >= 50: %s); resident memory %.1f MB\n",
                accepted.load(), refused.load(), wall, accepted / wall, cpu, perCore, perCore >= 50 ? "ok" : "UNDER",
                double(rss) / 1024);
}

// Fills the store with a separate run of the server binary, which has exited before the serving
// process starts. Then it measures both kinds of read, one after the other, against that one
// server.
void Reads(const std::string& name, const std::string& db, long players, double seconds) {
    const auto p0 = Clock::now();
    {
        std::string cmd = std::string(VANTREL_SCORES_BINARY) + " --db '" + db + "' --populate " + std::to_string(players) + " >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            std::printf("%s: could not fill the store\n", name.c_str());
            return;
        }
    }
    std::printf("%s: %ld players stored in %.1f s\n", name.c_str(), players,
                std::chrono::duration<double>(Clock::now() - p0).count());
    Server s(db, {"--threads", "8"});
    if (s.port <= 0) {
        std::printf("%s: the server did not start\n", name.c_str());
        return;
    }
    for (const bool around : {false, true}) {
        std::mutex m;
        std::vector<double> latencies;
        std::atomic<long> requests{0};
        long rss = 0;
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                httplib::Client cl("127.0.0.1", s.port);
                cl.set_keep_alive(true);
                cl.set_tcp_nodelay(true);
            cl.set_tcp_nodelay(true);
                // Fixed seeds, different for each thread, ask for the same sequence of players in
                // every run.
                std::mt19937 rng(unsigned(t + 1));
                std::vector<double> mine;
                // The count bounds the memory for latencies to 200000 values per thread.
                while (Clock::now() < until && mine.size() < 200000) {
                    // The remainder plus 1 gives numbers from 1 to `players`.
                    const std::string path = around ? "/v1/board?limit=10&around=" + std::to_string(1 + rng() % players)
                                                    : "/v1/board?limit=10";
                    const auto a = Clock::now();
                    auto r = cl.Get(path);
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
                    // Failed reads are left out of both the latencies and the rate.
                    if (!r || r->status != 200) continue;
                    mine.push_back(ms);
                }
                // Each thread merges its own list once, after its last request, so the lock never
                // delays a timed read.
                std::lock_guard lock(m);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        while (Clock::now() < until) {
            rss = std::max(rss, s.RssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (auto& t : threads) t.join();
        const double p99 = Percentile(latencies, 0.99);
        std::printf("%s: %-26s %8.0f reads/s, p50 %.2f ms, p99 %.2f ms (goal <= 5 ms: %s); resident memory %.1f MB\n",
                    name.c_str(), around ? "top 10 + neighbourhood:" : "top 10:", double(latencies.size()) / seconds,
                    Percentile(latencies, 0.5), p99, p99 <= 5 ? "ok" : "OVER", double(rss) / 1024);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a closed connection then returns an error instead of ending the program. An
    // ignored signal stays ignored across fork and execv, so the server starts with this setting
    // too.
    signal(SIGPIPE, SIG_IGN);
    const int posts = argc > 1 ? std::atoi(argv[1]) : 240;
    const long players = argc > 2 ? std::atol(argv[2]) : 1000000;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5;
    // The random suffix keeps runs at the same time out of each other's databases.
    const std::string dir = (std::filesystem::temp_directory_path() / ("vt-scores-load-" + app::scores::RandomHex(6))).string();
    std::filesystem::create_directories(dir);
    // A count of 0 skips that measurement, and the same holds for the players below.
    if (posts > 0) Posts(dir, posts);
    if (players > 0) {
        Reads("sqlite", dir + "/board.db", players, seconds);
        if (const char* pg = std::getenv("VANTREL_TEST_PG"); pg && *pg) Reads("postgresql", pg, players, seconds);
        else std::printf("postgresql: not measured (run under scripts/with-postgres.sh, or set VANTREL_TEST_PG)\n");
    }
    // By now the destructors in Posts and Reads have waited for their servers, so none still has
    // files open here.
    std::filesystem::remove_all(dir);
    return 0;
}
