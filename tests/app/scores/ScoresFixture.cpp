/*
 * Records bot-played runs as replay files, alters such files, and makes temporary stores for the
 * score tests. RecordRun drives a headless game session frame by frame and reads the finished file
 * back to measure it. Rewrite passes a file through a reader and a writer, so the result is well
 * formed whatever was changed. MakeTestStore gives each store a folder or schema with a random
 * name, which the TestStore destructor removes.
 */
#include "app/scores/ScoresFixture.h"
#include "platform/core/Function.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Replay.h"
#include "app/scores/Crypto.h"

namespace Vantrel::app::scores::testing {

RecordedRun RecordRun(uint64_t seed, int level, int loseAt, double dt, app::AutoplayMode mode) {
    app::Options o;
    o.headless = true;
    o.seed = seed;
    o.autostart = true;
    o.autoplay = mode;
    o.loseAt = loseAt;
    // A fixed time of day, so that the recording does not depend on when the test runs.
    o.now = vt::ParseIso("2026-03-01T10:00:00");
    const vt::Prefs::Map prefs = {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1},
                                  {"vibrateOn", 1}, {"level", level},      {"highScore", 0},
                                  {"attempts", 0},  {"menuColorIndex", 8}, {"selectedOrnament", -1}};
    app::GameSession session(o, vt::Prefs(prefs));
    app::Autoplay bot(o.autoplay, o.loseAt, *session.scene, session.world, false);
    app::ReplayRecorder recorder(session);
    RecordedRun out;
    bool ended = false;
    recorder.onRunEnded = [&](const app::RunRecord& r) {
        // Keeps the first run if the callback comes again.
        if (ended) return;
        ended = true;
        out.bytes = recorder.Replay(r);
        out.score = r.score;
        out.level = r.level;
    };
    session.Build();
    // Gives up after 900 seconds of game time, about 54000 frames at 1/60. The bytes then stay
    // empty, which callers check.
    for (int frame = 0; !ended && frame < int(900 / dt); ++frame) {
        // The bot's input comes first, and the recorder's two calls enclose the step they record.
        bot.BeforeFrame();
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        session.AutostartAfterFrame();
    }
    recorder.Close();
    std::string error;
    // Time and frames are counted from the file rather than the loop, so they match what a server
    // reading it will find.
    if (auto in = vt::replay::Reader::Open(out.bytes, app::ReplayLimits(), &error)) {
        vt::replay::Frame f;
        while (in->Next(f)) {
            out.played += f.dt;
            ++out.frames;
        }
    }
    return out;
}

std::string Rewrite(const std::string& bytes, const vt::Function<void(vt::replay::Header&)>& header,
                    const vt::Function<void(uint64_t, vt::replay::Frame&)>& frame) {
    std::string error;
    auto in = vt::replay::Reader::Open(bytes, app::ReplayLimits(), &error);
    // An unreadable file gives an empty string. Either callback may be left empty to keep its part
    // unchanged.
    if (!in) return {};
    vt::replay::Header h = in->GetHeader();
    if (header) header(h);
    vt::replay::Writer w;
    vt::replay::Frame f;
    for (uint64_t i = 0; in->Next(f); ++i) {
        if (frame) frame(i, f);
        w.Add(f);
    }
    return w.Finish(h);
}

TestStore::~TestStore() {
    // The store must close its database before the folder or schema is removed.
    store.reset();
    if (!dir.empty()) {
        std::error_code ec;
        // The error_code form reports failure without throwing, since an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(dir, ec);
    }
    if (!schema.empty()) {
        PGconn* c = PQconnectdb(std::getenv("VANTREL_TEST_PG"));
        if (PQstatus(c) == CONNECTION_OK) PQclear(PQexec(c, ("SET client_min_messages = warning; DROP SCHEMA " + schema + " CASCADE").c_str()));
        PQfinish(c);
    }
}

std::unique_ptr<TestStore> MakeTestStore(const std::string& kind, std::string* skip, Blocks blocks) {
    auto t = std::make_unique<TestStore>();
    if (kind == "sqlite") {
        t->dir = (std::filesystem::temp_directory_path() / ("vt-scores-" + RandomHex(8))).string();
        t->where = t->dir + "/scores.db";
        t->store = OpenStore(t->where, blocks);
        return t;
    }
    const char* url = std::getenv("VANTREL_TEST_PG");
    if (!url || !*url) {
        *skip = "no PostgreSQL to test against: set VANTREL_TEST_PG to a server's URL (scripts/test.sh starts one)";
        return nullptr;
    }
    PGconn* c = PQconnectdb(url);
    if (PQstatus(c) != CONNECTION_OK) {
        *skip = std::string("VANTREL_TEST_PG does not connect: ") + PQerrorMessage(c);
        PQfinish(c);
        return nullptr;
    }
    // Set only after a connection succeeded, so the destructor does not try to drop a schema when
    // none could be made.
    t->schema = "vt_test_" + RandomHex(6);
    PQclear(PQexec(c, ("CREATE SCHEMA " + t->schema).c_str()));
    PQfinish(c);
    const std::string base = url;
    // The search path sends unqualified table names to this store's schema. The equals sign inside
    // the value is written %3D, so a URL ending in "/db" gains "?options=-csearch_path%3Dvt_test_"
    // and the random digits.
    t->where = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + t->schema;
    t->store = OpenStore(t->where, blocks);
    return t;
}

std::unique_ptr<Store> Reopen(const TestStore& s) { return OpenStore(s.where); }

}  // namespace Vantrel::app::scores::testing

#include "platform/core/Json.h"

namespace Vantrel::app::scores::testing {

std::map<std::string, std::string> Members(const std::string& json) {
    std::map<std::string, std::string> out;
    vt::JsonReader in(json);
    const bool ok = in.Object([&](std::string key) {
        // Strings are decoded, while other values are skipped over and their raw text copied:
        // {"id":7,"ok":true} gives "7" and "true".
        if (in.Peek() == '"') return in.String(out[key]);
        const size_t from = in.Pos();
        if (!in.Skip(16)) return false;
        out[key] = std::string(in.Text().substr(from, in.Pos() - from));
        return true;
    });
    // Drops members read before the error, so broken JSON is not mistaken for a short object.
    if (!ok) out.clear();
    return out;
}

}  // namespace Vantrel::app::scores::testing
