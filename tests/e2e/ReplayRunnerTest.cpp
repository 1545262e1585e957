// The runner's --record and --replay through the real executable: a recorded run plays back
// to its score, re-recording the playback gives the same file, and a bad replay stops with
// exit 2 and one line, touching nothing stored.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>
#include <string>

#include "e2e/Runner.h"
#include "platform/render/Png.h"
#include "game/services/LocalLeaderboard.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::fs::path;

struct Shell {
    int status;
    std::string out, err;
};

Shell Sh(const std::string& args, const path& dir, const std::string& env = "") {
    const path out = dir / "out.txt", err = dir / "err.txt";
    const std::string cmd = env + " " + std::string(VANTREL_BINARY) + " " + args + " >'" + out.string() + "' 2>'" +
                            err.string() + "'";
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, e2e::ReadFile(out), e2e::ReadFile(err)};
}

void Write(const path& p, const std::string& bytes) {
    std::ofstream o(p, std::ios::binary);
    o << bytes;
}

std::string Bytes(const path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReplayRunnerTest, ARecordedRunPlaysBackAndReRecordsToTheSameFile) {
    const path dir = e2e::TempDir("replay");
    const path rec = dir / "run.replay", again = dir / "again.replay";
    e2e::Run run = e2e::Headless("--prefs '" + (dir / "p.json").string() +
                                     "' --autostart --autoplay lose-at=25 --duration 120 --record '" + rec.string() + "'",
                                 dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    int lostScore = -1;
    for (auto* a : run.Of("analytics"))
        if (std::get<std::string>(a->at("kind")) == "progression" && std::get<std::string>(a->at("status")) == "fail") {
            lostScore = int(e2e::Num(*a, "score"));
            break;
        }
    ASSERT_GE(lostScore, 25);

    // An empty data folder: the playback must not create or read anything stored.
    const path home = dir / "home";
    e2e::fs::create_directories(home);
    const std::string env = "XDG_DATA_HOME='" + home.string() + "' HOME='" + home.string() + "'";
    Shell play = Sh("--headless --replay '" + rec.string() + "' --record '" + again.string() + "'", dir, env);
    ASSERT_EQ(play.status, 0) << play.err;
    std::string why;
    auto line = Vantrel::app::ParseFlatObject(play.out.substr(0, play.out.find('\n')), &why);
    ASSERT_TRUE(line) << play.out;
    EXPECT_EQ(std::get<std::string>(line->at("ev")), "replay");
    EXPECT_EQ(int(e2e::Num(*line, "score")), lostScore);
    EXPECT_EQ(std::get<std::string>(line->at("result")), "lost");
    EXPECT_EQ(std::get<std::string>(line->at("digest")).size(), 16u);
    EXPECT_TRUE(Bytes(rec) == Bytes(again)) << "the playback's own replay is another file";
    EXPECT_TRUE(e2e::fs::is_empty(home));
}

TEST(ReplayRunnerTest, ABadReplayStopsWithOneLine) {
    const path dir = e2e::TempDir("replay-bad");
    const path rec = dir / "run.replay";
    ASSERT_EQ(e2e::Headless("--prefs '" + (dir / "p.json").string() +
                                "' --autostart --autoplay lose --duration 60 --record '" + rec.string() + "'",
                            dir)
                  .status,
              0);
    const std::string good = Bytes(rec);
    ASSERT_GT(good.size(), 100u);
    std::string otherSim = good;
    otherSim[6] = otherSim[6] == 'f' ? '0' : 'f';  // a character of the simulation id
    vt::replay::Reseal(otherSim);
    std::string claimed = good;  // the last header value changed: the digest the run ended on
    const size_t digestAt = claimed.find("digest");
    ASSERT_NE(digestAt, std::string::npos);
    claimed[digestAt + 9] = claimed[digestAt + 9] == '0' ? '1' : '0';
    vt::replay::Reseal(claimed);
    // The same run padded with more than an hour of idle frames: longer than its level allows.
    std::string padded;
    {
        std::string why;
        auto r = vt::replay::Reader::Open(good, vt::replay::Limits{uint64_t(1) << 40, 1e9}, &why);
        ASSERT_TRUE(r) << why;
        vt::replay::Header h = r->GetHeader();
        vt::replay::Writer w;
        vt::replay::Frame f;
        while (r->Next(f)) w.Add(f);
        for (int i = 0; i < 5000; ++i) w.Add({1.0, {}, {}});
        h.Set("frames", int64_t(w.Frames()));
        padded = w.Finish(h);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"not a replay", "{\"level\":3}\n", "not a replay"},
        {"longer than its level lasts", padded, "longer than a run can last"},
        {"cut in half", good.substr(0, good.size() / 2), "truncated"},
        {"another simulation", otherSim, "another simulation"},
        {"a claim the run does not make", claimed, "inconsistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const path f = dir / "bad.replay";
        Write(f, c.bytes);
        Shell s = Sh("--headless --replay '" + f.string() + "'", dir);
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << s.err;
        EXPECT_NE(s.err.find(c.says), std::string::npos) << s.err;
    }
    Shell missing = Sh("--headless --replay '" + (dir / "none.replay").string() + "'", dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
    // Nothing may change what a replay plays.
    Shell mixed = Sh("--headless --replay '" + rec.string() + "' --seed 4", dir);
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("does not go with --replay"), std::string::npos);
}

// The highest score of the runs a trace shows ending.
int BestScore(const e2e::Run& run) {
    int best = -1;
    for (auto* a : run.Of("analytics"))
        if (a->count("score")) best = std::max(best, int(e2e::Num(*a, "score")));
    return best;
}

int ReplayedScore(const path& replay, const path& dir) {
    Shell play = Sh("--headless --replay '" + replay.string() + "'", dir);
    if (play.status != 0) return -1;
    std::string why;
    auto line = Vantrel::app::ParseFlatObject(play.out.substr(0, play.out.find('\n')), &why);
    return line ? int(e2e::Num(*line, "score")) : -1;
}

TEST(ReplayRunnerTest, TheBestRunIsKeptBesideTheProgressAcrossSessions) {
    const path dir = e2e::TempDir("replay-best");
    const path prefs = dir / "p.json", best = dir / "best.replay";
    e2e::Run first = e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose-at=30 --duration 90", dir);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_TRUE(e2e::fs::exists(best));
    const int firstBest = BestScore(first);
    EXPECT_EQ(ReplayedScore(best, dir), firstBest);
    const std::string kept = Bytes(best);

    // A weaker session leaves it alone; a stronger one replaces it.
    ASSERT_EQ(e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose --duration 40", dir).status, 0);
    EXPECT_TRUE(Bytes(best) == kept);
    e2e::Run strong = e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose-at=60 --duration 120", dir);
    ASSERT_GT(BestScore(strong), firstBest);
    EXPECT_EQ(ReplayedScore(best, dir), BestScore(strong));

    // A damaged one is kept aside with one warning, and the next run is kept in its place.
    Write(best, "VTRP but not really");
    e2e::Run after = e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose --duration 30", dir);
    ASSERT_EQ(after.status, 0);
    EXPECT_EQ(std::count(after.errors.begin(), after.errors.end(), '\n'), 1) << after.errors;
    EXPECT_NE(after.errors.find("kept aside"), std::string::npos);
    int aside = 0;
    for (const auto& e : e2e::fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("best.replay.broken-", 0) == 0) {
            ++aside;
            EXPECT_EQ(Bytes(e.path()), "VTRP but not really");
        }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(ReplayedScore(best, dir), BestScore(after));
}

}  // namespace

namespace {

// The window steps by measured frame times: its best run, kept beside the progress, plays
// back headless to the best score the window's analytics saw.
TEST(ReplayRunnerTest, TheWindowsBestRunPlaysBackHeadless) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xvfb-run";
    const path dir = e2e::TempDir("replay-window");
    Shell window = Sh("--prefs '" + (dir / "p.json").string() + "' --autostart --autoplay lose-at=2", dir,
                      "VANTREL_EXIT_AFTER_FRAMES=720 SDL_AUDIODRIVER=dummy timeout -k 5 60 xvfb-run -a");
    ASSERT_EQ(window.status, 0) << window.err;
    int best = -1;
    std::ifstream analytics(dir / "analytics.jsonl");
    for (std::string line; std::getline(analytics, line);) {
        std::string why;
        if (auto o = Vantrel::app::ParseFlatObject(line, &why); o && o->count("score"))
            best = std::max(best, int(e2e::Num(*o, "score")));
    }
    ASSERT_GE(best, 2) << "no run ended in the window";
    ASSERT_TRUE(e2e::fs::exists(dir / "best.replay"));
    EXPECT_EQ(ReplayedScore(dir / "best.replay", dir), best);
}

}  // namespace

namespace {

// Watched in the window, a replay shows its run under a small "REPLAY" mark.
TEST(ReplayRunnerTest, TheWindowShowsAWatchedRunUnderAReplayMark) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xvfb-run";
    const path dir = e2e::TempDir("replay-watch");
    const path rec = dir / "run.replay", shot = dir / "shot.png";
    ASSERT_EQ(e2e::Headless("--prefs '" + (dir / "p.json").string() + "' --autostart --autoplay lose-at=8 --record '" +
                                rec.string() + "'",
                            dir)
                  .status,
              0);
    Shell window = Sh("--replay '" + rec.string() + "' --screenshot '2:" + shot.string() + "'", dir,
                      "VANTREL_EXIT_AFTER_FRAMES=180 SDL_AUDIODRIVER=dummy timeout -k 5 60 xvfb-run -a");
    ASSERT_EQ(window.status, 0) << window.err;
    vt::Image img;
    std::string error;
    ASSERT_TRUE(vt::ReadPng(shot.string(), img, &error)) << error;
    auto accentIn = [&img](double x0, double x1, double y0, double y1) {
        int n = 0;
        for (int y = int(img.height * y0); y < int(img.height * y1); ++y)
            for (int x = int(img.width * x0); x < int(img.width * x1); ++x) {
                const vt::Rgba8& p = img.At(x, y);
                if (p.r > 200 && p.g > 80 && p.g < 140 && p.b > 60 && p.b < 130) ++n;
            }
        return n;
    };
    // The accent-coloured letters, near the top middle of the 1080 x 1920 screen, and the
    // close button's accent face in the top left corner, below the level badges.
    EXPECT_GT(accentIn(0.35, 0.65, 0.10, 0.14), 50);
    EXPECT_GT(accentIn(0.09, 0.17, 0.18, 0.24), 2000);
    EXPECT_LT(accentIn(0.09, 0.17, 0.09, 0.15), 200) << "the close button is over the level badge";
}

}  // namespace

namespace {

// The highest score the trace's broken glasses reach between its lines `from` and `to`.
int ScoreBetween(const e2e::Run& run, size_t from, size_t to) {
    int best = -1;
    for (size_t i = from; i < to; ++i) {
        const auto& o = run.trace[i];
        if (std::get<std::string>(o.at("ev")) == "GameManager.GlassBreaked") best = std::max(best, int(e2e::Num(o, "score")));
    }
    return best;
}

size_t IndexOf(const e2e::Run& run, const std::string& ev, size_t from = 0) {
    for (size_t i = from; i < run.trace.size(); ++i)
        if (std::get<std::string>(run.trace[i].at("ev")) == ev) return i;
    return run.trace.size();
}

// The leaderboard's watch button plays the kept best run to its score whatever the finger
// does meanwhile; the close button brings back the player's own game at the start menu, and
// nothing stored changes.
TEST(ReplayRunnerTest, TheLeaderboardWatchesTheBestRunAndClosesBackToThePlayersGame) {
    const path dir = e2e::TempDir("replay-watch");
    const path prefs = dir / "p.json", best = dir / "best.replay", script = dir / "watch.jsonl";
    Write(script,
          "{\"t\":1.0,\"press\":\"btn_leaderboard\"}\n"
          "{\"t\":1.5,\"press\":\"btn_watchBest\"}\n"
          // Taps while the run plays: were they to steer it, it would not reach its score.
          "{\"t\":3.0,\"pointer\":\"down\",\"x\":360,\"y\":640}\n{\"t\":3.4,\"pointer\":\"up\",\"x\":360,\"y\":640}\n"
          "{\"t\":5.0,\"pointer\":\"down\",\"x\":200,\"y\":900}\n{\"t\":7.0,\"pointer\":\"up\",\"x\":200,\"y\":900}\n"
          "{\"t\":40.0,\"press\":\"btn_replayClose\"}\n"
          "{\"t\":41.0,\"press\":\"btn_leaderboard\"}\n");
    const std::string watchArgs = "--prefs '" + prefs.string() + "' --script '" + script.string() + "' --duration 42";

    // No run kept yet: no button to press.
    e2e::Run none = e2e::Headless(watchArgs, dir);
    ASSERT_EQ(none.status, 0) << none.errors;
    ASSERT_FALSE(none.Of("press").size() < 2);
    EXPECT_FALSE(e2e::Flag(*none.Of("press")[1], "hit"));
    EXPECT_TRUE(none.Of("watch").empty());

    ASSERT_EQ(e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose-at=6 --duration 60", dir).status, 0);
    ASSERT_TRUE(e2e::fs::exists(best));
    const int bestScore = ReplayedScore(best, dir);
    ASSERT_GE(bestScore, 3);
    const std::string prefsBefore = Bytes(prefs), boardBefore = Bytes(dir / "leaderboard.json"), bestBefore = Bytes(best);

    e2e::Run run = e2e::Headless(watchArgs, dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    const size_t start = IndexOf(run, "watch"), end = IndexOf(run, "watch", start + 1);
    ASSERT_LT(end, run.trace.size()) << run.traceText;
    EXPECT_TRUE(e2e::Flag(run.trace[start], "playing"));
    EXPECT_FALSE(e2e::Flag(run.trace[end], "playing"));
    EXPECT_EQ(ScoreBetween(run, start, end), bestScore);
    // Back at the start menu, in the player's game: its leaderboard opens again.
    const size_t menu = IndexOf(run, "screen", end);
    ASSERT_LT(menu, run.trace.size());
    EXPECT_EQ(std::get<std::string>(run.trace[menu].at("name")), "start_menu");
    EXPECT_TRUE(e2e::Flag(*run.Of("press").back(), "hit"));
    EXPECT_EQ(IndexOf(run, "prefs", start), run.trace.size()) << "the watched run wrote a preference";
    EXPECT_TRUE(Bytes(prefs) == prefsBefore);
    EXPECT_TRUE(Bytes(dir / "leaderboard.json") == boardBefore);
    EXPECT_TRUE(Bytes(best) == bestBefore);
}

}  // namespace

namespace {

// The board's scores, best first, as the runner left them beside the preferences.
std::vector<int64_t> BoardScores(const path& dir) {
    auto stored = vt::Prefs::Parse(e2e::ReadFile(dir / "leaderboard.json"));
    std::vector<int64_t> scores;
    if (!stored || !stored->count("entries")) return scores;
    for (const auto& e : Vantrel::LocalLeaderboard::Parse(std::get<std::string>(stored->at("entries"))))
        scores.push_back(e.score);
    return scores;
}

// Every place of the device's board keeps its run beside the preferences, and the place's own
// watch control on the leaderboard plays that run (not the best) to its score.
TEST(ReplayRunnerTest, EachPlaceOfTheBoardKeepsItsRunToWatch) {
    const path dir = e2e::TempDir("replay-places");
    const path prefs = dir / "p.json", script = dir / "watch.jsonl";
    for (int loseAt : {4, 9, 14})
        ASSERT_EQ(e2e::Headless("--prefs '" + prefs.string() + "' --autostart --autoplay lose-at=" +
                                    std::to_string(loseAt) + " --duration 40",
                                dir)
                      .status,
                  0);
    const std::vector<int64_t> board = BoardScores(dir);
    ASSERT_EQ(board.size(), 3u);
    for (int64_t score : board) {
        SCOPED_TRACE(score);
        const path kept = dir / ("run-" + std::to_string(score) + ".replay");
        ASSERT_TRUE(e2e::fs::exists(kept));
        EXPECT_EQ(ReplayedScore(kept, dir), score);
    }

    Write(script,
          "{\"t\":1.0,\"press\":\"btn_leaderboard\"}\n"
          "{\"t\":1.5,\"press\":\"btn_watchRun_1\"}\n"
          "{\"t\":30.0,\"press\":\"btn_replayClose\"}\n");
    e2e::Run run = e2e::Headless("--prefs '" + prefs.string() + "' --script '" + script.string() + "' --duration 31", dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    const size_t start = IndexOf(run, "watch"), end = IndexOf(run, "watch", start + 1);
    ASSERT_LT(end, run.trace.size()) << run.traceText;
    EXPECT_EQ(int64_t(e2e::Num(run.trace[start], "score")), board[1]);
    EXPECT_EQ(ScoreBetween(run, start, end), board[1]) << "the second place's run, not the best";
}

}  // namespace
