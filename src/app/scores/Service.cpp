/*
 * Answers the score server's requests against a Store. Service::Handle picks the endpoint by path,
 * then checks the method, then the bearer token where one is needed, and hands the player's id to
 * the handler. StartRun issues a ticket holding a seed and a level; PostRun later takes that
 * ticket back with a replay, checks the two against each other and plays the replay on the single
 * thread of Verifier. Score and level are taken from that playback, and Store::KeepRun then uses
 * up the ticket and keeps the run. Bodies are read by ParseBody and answers are built up with
 * Member.
 */
#include "app/scores/Service.h"
#include "platform/core/Function.h"

#include <cctype>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <optional>

#include "SimulationId.h"
#include "app/Replay.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/replay/ReplayFile.h"
#include "app/scores/Crypto.h"

namespace Vantrel::app::scores {

namespace {

// The simulation keeps its state in the process: replays play one at a time, all on one
// thread of their own, so that each playback finds that thread's memory caches (the
// allocator's included) as the last one left them, whichever request thread asked.
class Verifier {
public:
    // Loop starts running at once and uses the mutex, the condition variable, the queue and the
    // stop flag, so thread_ is declared last: members are built in declaration order and these
    // must exist first.
    Verifier() : thread_([this] { Loop(); }) {}
    // Jobs still queued are run before the thread ends, since Loop looks at the queue and not at
    // stop_ when it decides to return. The flag is set under the mutex so that the wake-up cannot
    // slip in between Loop's check and its wait.
    ~Verifier() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // Queues f for the playback thread and blocks until it has run, then gives back its result. An
    // exception thrown by f is held by the packaged_task and comes out of get() in the calling
    // thread, so for a posted run it ends up in Service::Handle's catch blocks. Must not be called
    // from within a job: the one thread would wait for itself.
    template <class F>
    auto Run(F&& f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> task(std::forward<F>(f));
        auto result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            // The queue holds only a reference to the task, which lives in this frame, so the
            // caller has to stay here until get() returns.
            jobs_.emplace_back([&task] { task(); });
        }
        wake_.notify_one();
        return result.get();
    }
    static Verifier& Instance() {
        static Verifier v;
        return v;
    }

private:
    void Loop() {
        for (;;) {
            vt::Function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<vt::Function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A whole JSON number that is a plain integer in [lo, hi].
std::optional<int64_t> Integer(std::string_view text, int64_t lo, int64_t hi) {
    // At most 18 characters keeps the value within 999,999,999,999,999,999, which fits an int64_t,
    // so strtoll below cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    const int64_t v = std::strtoll(std::string(text).c_str(), nullptr, 10);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// A request body's members: strings and integers only, each key once, nothing after.
struct Body {
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> numbers;  // as written
};

std::optional<Body> ParseBody(const std::string& text, std::string* error, bool emptyIsObject) {
    Body b;
    if (emptyIsObject && text.find_first_not_of(" \t\r\n") == std::string::npos) return b;
    vt::JsonReader in(text);
    const bool ok = in.Object([&](std::string key) {
        if (b.strings.count(key) || b.numbers.count(key)) return in.Fail("key \"" + key + "\" given twice");
        const char c = in.Peek();
        if (c == '"') {
            std::string v;
            if (!in.String(v)) return false;
            b.strings[key] = std::move(v);
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::string_view v;
            if (!in.Number(v)) return false;
            b.numbers[key] = std::string(v);
            return true;
        }
        return in.Skip(8);  // other members are passed over
    });
    if (ok) {
        in.SkipSpace();
        if (!in.AtEnd()) in.Fail("text after the object");
    }
    if (!in.Error().empty()) {
        *error = in.Error();
        return std::nullopt;
    }
    return b;
}

// Appends one "key":value pair to an object under construction. The comma depends on the length
// alone: after "{" (one character) none is added, after {"accepted":false one is, so out must
// already hold at least the opening brace. The key is written unescaped and has to be a plain
// literal.
void Member(std::string& out, const char* key, int64_t v) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    out += std::to_string(v);
}
void Member(std::string& out, const char* key, const std::string& v) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    vt::AppendJsonString(out, v);
}

std::string Entries(const std::vector<BoardEntry>& list) {
    std::string out = "[";
    for (const BoardEntry& e : list) {
        if (out.size() > 1) out += ',';
        std::string o = "{";
        Member(o, "rank", e.rank);
        Member(o, "id", e.id);
        Member(o, "name", e.name);
        Member(o, "score", e.score);
        Member(o, "level", e.level);
        Member(o, "run", e.run);
        out += o + "}";
    }
    return out + "]";
}

Response Json(int status, std::string body) { return {status, std::move(body), "application/json"}; }

// A run that is turned down is still a 200 answer, with accepted false and a reason code; PostRun
// uses Error's 400 only for a body it cannot read as a ticket and a replay.
Response Refused(const std::string& reason, const std::string& message) {
    std::string o = "{\"accepted\":false";
    Member(o, "reason", reason);
    Member(o, "message", message);
    return Json(200, o + "}");
}

}  // namespace

bool ValidName(const std::string& name) {
    if (name.size() < 3 || name.size() > 16 || name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}

Response Service::Error(int status, const std::string& code, const std::string& message) {
    std::string o = "{";
    Member(o, "error", code);
    Member(o, "message", message);
    return Json(status, o + "}");
}

Service::Service(Store& store, Settings settings) : store_(store), settings_(std::move(settings)) {}

int64_t Service::Now() const {
    if (settings_.clockMs) return settings_.clockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Response Service::Handle(const Request& r) {
    try {
        const std::string& p = r.path;
        auto only = [&](const char* method) { return r.method == method; };
        // Gives the id that belongs to the header's token. "bearer " is 7 characters, so the token
        // starts at index 7; only its SHA-256 hash is looked up, as the store does not hold the
        // token itself.
        auto player = [&]() -> std::optional<int64_t> {
            // The scheme's name is case-insensitive; the token is not.
            std::string scheme = r.authorization.substr(0, 7);
            for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (scheme != "bearer " || r.authorization.size() > 512) return std::nullopt;
            return store_.PlayerByTokenHash(Sha256Hex(r.authorization.substr(7)));
        };
        auto authorised = [&](auto&& then) -> Response {
            if (r.authorization.empty())
                return Error(401, "missing_token", "this needs the player's token in an Authorization: Bearer header");
            const auto id = player();
            if (!id) return Error(401, "wrong_token", "the token is not one this server gave out");
            return then(*id);
        };
        if (p == "/v1/players") {
            if (!only("POST")) return Error(405, "method_not_allowed", "use POST " + p);
            return AddPlayer(r);
        }
        if (p == "/v1/runs/start") {
            if (!only("POST")) return Error(405, "method_not_allowed", "use POST " + p);
            return authorised([&](int64_t id) { return StartRun(r, id); });
        }
        if (p == "/v1/runs") {
            if (!only("POST")) return Error(405, "method_not_allowed", "use POST " + p);
            return authorised([&](int64_t id) { return PostRun(r, id); });
        }
        if (p == "/v1/board") {
            if (!only("GET")) return Error(405, "method_not_allowed", "use GET " + p);
            return ReadBoard(r);
        }
        static const std::string runs = "/v1/runs/", replay = "/replay";
        // The path must be longer than prefix and suffix together, so at least one character is
        // left for the id: "/v1/runs/12/replay" has 18 characters, 9 + 7 are fixed, and the middle
        // 2 give run 12.
        if (p.size() > runs.size() + replay.size() && p.compare(0, runs.size(), runs) == 0 &&
            p.compare(p.size() - replay.size(), replay.size(), replay) == 0) {
            const auto id = Integer(std::string_view(p).substr(runs.size(), p.size() - runs.size() - replay.size()), 1, INT64_MAX / 2);
            if (!id) return Error(404, "unknown_run", "no run has that id");
            if (!only("GET")) return Error(405, "method_not_allowed", "use GET " + p);
            return Replay(*id);
        }
        return Error(404, "not_found", "no such endpoint");
    } catch (const StoreError& e) {
        // The database's own words, for whoever runs the server (they hold no token: only hashes
        // and the values of the failed statement's row reach it).
        std::cerr << "vantrel-scores: " << e.what() << "\n";
        return Error(503, "store_unavailable", "the database could not answer; try again later");
    } catch (const std::exception& e) {
        std::cerr << "vantrel-scores: " << r.method << " " << r.path << ": " << e.what() << "\n";
        return Error(500, "internal", "the server failed on this request");
    }
}

// The token goes out in this one answer and only its hash is stored, so it cannot be read back
// from the store later.
Response Service::AddPlayer(const Request& r) {
    std::string why;
    auto body = ParseBody(r.body, &why, false);
    if (!body) return Error(400, "malformed", "the body is not a JSON object: " + why);
    auto name = body->strings.find("name");
    if (name == body->strings.end()) return Error(400, "bad_name", "a name is needed: {\"name\":\"...\"}");
    if (!ValidName(name->second))
        return Error(400, "bad_name", "a name is 3 to 16 letters, digits or spaces, with no space at either end");
    std::string key = name->second;
    // The lower-case key is what must be unique, so "Ann" and "ANN" count as the same name, while
    // the spelling given is stored beside it.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const std::string token = RandomHex(32);
    const auto id = store_.AddPlayer(name->second, key, Sha256Hex(token), Now());
    if (!id) return Error(409, "name_taken", "another player has that name");
    std::string o = "{";
    Member(o, "id", *id);
    Member(o, "token", token);
    return Json(201, o + "}");
}

// Issues a ticket that fixes the seed and level of a run to come. An empty body is accepted and
// means level 1; a level given as a string is refused rather than ignored. The upper limit of
// 1,000,000 keeps the later narrowing to int lossless.
Response Service::StartRun(const Request& r, int64_t player) {
    std::string why;
    auto body = ParseBody(r.body, &why, true);
    if (!body) return Error(400, "malformed", "the body is not a JSON object: " + why);
    int64_t level = 1;
    if (auto it = body->numbers.find("level"); it != body->numbers.end()) {
        const auto v = Integer(it->second, 1, 1000000);
        if (!v) return Error(400, "bad_level", "a level is a whole number from 1");
        level = *v;
    } else if (body->strings.count("level")) {
        return Error(400, "bad_level", "a level is a whole number from 1");
    }
    Ticket t;
    t.id = RandomHex(16);
    t.player = player;
    t.seed = uint32_t(std::strtoul(RandomHex(4).c_str(), nullptr, 16));
    t.level = int(level);
    t.issuedMs = Now();
    t.expiresMs = t.issuedMs + settings_.ticketLifetimeMs;
    // Tickets a day past their expiry are no longer needed to answer anything precisely.
    store_.AddTicket(t, t.issuedMs - 24 * 3600 * 1000);
    std::string o = "{";
    Member(o, "ticket", t.id);
    Member(o, "seed", int64_t(t.seed));
    Member(o, "level", level);
    Member(o, "issued_at", t.issuedMs);
    Member(o, "expires_at", t.expiresMs);
    return Json(200, o + "}");
}

// Checks a posted run from cheap to dear: ticket, replay header, seed and level, frame times, and
// last the full playback. Nothing is written until KeepRun at the end, so a run refused on the way
// leaves its ticket unused, and the ticket can be posted on again until it expires.
Response Service::PostRun(const Request& r, int64_t player) {
    std::string why;
    auto body = ParseBody(r.body, &why, false);
    if (!body) return Error(400, "malformed", "the body is not a JSON object: " + why);
    const auto ticketIt = body->strings.find("ticket");
    const auto replayIt = body->strings.find("replay");
    if (ticketIt == body->strings.end() || replayIt == body->strings.end())
        return Error(400, "malformed", "a run is {\"ticket\":\"...\",\"replay\":\"<base64>\"}");
    // Read once, before any decoding or playback, so the time spent on verification counts neither
    // towards the ticket's age nor against its expiry.
    const int64_t now = Now();

    const auto ticket = store_.FindTicket(ticketIt->second);
    if (!ticket || ticket->player != player) return Refused("ticket_unknown", "no ticket of this player has that id");
    // This check and the next spare the work of a playback; KeepRun repeats both inside its
    // transaction, because a second post on the same ticket may be under way.
    if (ticket->used) return Refused("ticket_used", "that ticket has been posted on already");
    if (now >= ticket->expiresMs) return Refused("ticket_expired", "that ticket has expired");

    auto bytes = Base64Decode(replayIt->second);
    if (!bytes) return Refused("not_a_replay", "the replay is not base64");
    {
        std::string error;
        auto file = vt::replay::Reader::Open(*bytes, app::ReplayLimits(), &error);
        if (!file) return Refused("not_a_replay", "not a replay: " + error);
        if (file->GetHeader().simulationId != app::kSimulationId)
            return Refused("other_simulation", "the replay was made by another version of the game");
    }
    std::string error;
    auto setup = app::OpenReplay(*bytes, &error);
    if (!setup) return Refused("not_a_replay", "not a replay: " + error);
    // Both the recorded seed and the generator's starting state must match: the state is compared
    // with that of a fresh vt::Random on the ticket's seed, so a generator already moved on is
    // refused too.
    if (setup->options.seed != ticket->seed || !(setup->random == vt::Random(ticket->seed).GetState()))
        return Refused("wrong_seed", "the run was not played from the ticket's seed");
    if (setup->level != ticket->level) return Refused("wrong_level", "the run was not played on the ticket's level");

    // Played time is the sum of the recorded steps; the ticket's age must cover it.
    double played = 0;
    uint64_t frameCount = 0;
    {
        vt::replay::Reader frames = *setup->reader;
        vt::replay::Frame f;
        while (frames.Next(f)) {
            played += f.dt;
            ++frameCount;
        }
    }
    // At the default 500 frames a second, 60 s of play may hold up to 60 * 500 + 1 = 30,001
    // frames; the extra one leaves room for very short runs.
    if (double(frameCount) > played * settings_.maxFramesPerSecond + 1)
        return Refused("slow_motion", "the run's steps are shorter than any screen's frames: it was played slowed down");
    // With the defaults, 100 s of play gives an allowance of 2 + 0.02 * 100 = 4 s, so the ticket
    // must be at least 96 s old.
    const double allowance = settings_.toleranceSeconds + settings_.toleranceFraction * played;
    const double waited = double(now - ticket->issuedMs) / 1000.0;
    if (waited < played - allowance)
        return Refused("too_fast", "the run holds " + std::to_string(int64_t(played)) + " s of play but its ticket is " +
                                       std::to_string(int64_t(waited)) + " s old");

    const double budget = settings_.verifyCpuSeconds;
    std::optional<app::ReplayResult> result = Verifier::Instance().Run([&] {
        // The deadline is taken inside the job, on the playback thread, because the clock is per
        // thread; time spent waiting in the queue is therefore not charged to the replay.
        const double until = ThreadCpuSeconds() + budget;
        return app::PlayReplay(*bytes, &error, nullptr, {}, [&] { return ThreadCpuSeconds() < until; });
    });
    if (!result) return Refused("not_a_replay", "not a replay: " + error);
    if (result->stopped) return Refused("too_slow_to_verify", "the replay takes longer to check than any run may");
    if (!result->consistent) return Refused("inconsistent", "the replay does not play back as recorded: " + result->reason);

    RunToKeep keep;
    keep.ticket = ticket->id;
    keep.player = player;
    keep.score = result->score;
    keep.level = result->level;
    keep.postedMs = now;
    keep.replay = std::move(*bytes);
    const Kept kept = store_.KeepRun(keep);
    if (kept.outcome == Kept::Outcome::TicketUsed) return Refused("ticket_used", "that ticket has been posted on already");
    if (kept.outcome == Kept::Outcome::TicketExpired) return Refused("ticket_expired", "that ticket has expired");
    std::string o = "{\"accepted\":true";
    Member(o, "score", keep.score);
    // The rank is that of the player's best, which may be an earlier run than the one named by
    // "run".
    Member(o, "rank", kept.rank);
    Member(o, "run", kept.run);
    return Json(200, o + "}");
}

// Unknown query keys are ignored, while a bad value for a known one is refused. A player id
// without a kept run gives an empty "around" list, not an error.
Response Service::ReadBoard(const Request& r) {
    int limit = 10;
    std::optional<int64_t> around;
    for (const auto& [key, value] : r.query) {
        if (key == "limit") {
            const auto v = Integer(value, 1, 100);
            if (!v) return Error(400, "bad_limit", "limit is a whole number from 1 to 100");
            limit = int(*v);
        } else if (key == "around") {
            const auto v = Integer(value, 1, INT64_MAX / 2);
            if (!v) return Error(400, "bad_around", "around is a player's id");
            around = *v;
        }
    }
    const Board b = store_.ReadBoard(limit, around, 5);
    std::string o = "{\"top\":" + Entries(b.top) + ",\"around\":" + Entries(b.around);
    Member(o, "players", b.players);
    return Json(200, o + "}");
}

Response Service::Replay(int64_t run) {
    auto bytes = store_.ReplayOf(run);
    if (!bytes) return Error(404, "unknown_run", "no run has that id");
    return {200, std::move(*bytes), "application/octet-stream"};
}

}  // namespace Vantrel::app::scores
