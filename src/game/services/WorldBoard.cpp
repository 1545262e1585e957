/*
 * Registers a player on a score server, holds one ticket for the next run, posts finished runs
 * from a queue and fetches the board. Update drives it: answers are delivered first, then a ticket
 * is asked for and the queue's head is sent. The handlers given to Send change the state when an
 * answer arrives. Registration, tickets, posts and the board each have a flag or state that keeps
 * a second request from starting while one is out. A queued run stays until the server's answer is
 * final or newer runs push it out.
 */
#include "game/services/WorldBoard.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <variant>

#include "game/content/WorldValues.h"
#include "platform/core/Base64.h"
#include "platform/core/Json.h"

namespace Vantrel {

namespace {

namespace values = content::world;

// The account store's keys.
constexpr const char* kId = "id";
constexpr const char* kToken = "token";
constexpr const char* kName = "name";
constexpr const char* kTicket = "ticket";
constexpr const char* kTicketSeed = "ticket_seed";
constexpr const char* kTicketLevel = "ticket_level";
constexpr const char* kTicketIssued = "ticket_issued";
constexpr const char* kTicketExpires = "ticket_expires";

// The server's answers, read by the engine's one JSON reader into a small tree: objects of
// whole numbers, strings, booleans and arrays of objects (all the answers hold).
struct Value;
using Object = std::map<std::string, Value, std::less<>>;
// Value and Object contain each other, hence the forward declaration. The monostate marks a value
// that was read but not kept; Int and Str return null for it, just as for a missing key.
struct Value {
    std::variant<std::monostate, int64_t, std::string, bool, std::vector<Object>> v;
};

bool ReadObject(vt::JsonReader& r, Object& out, int depth);

// Picks the type from the first character. False means the text is broken and ends the whole
// parse; a value of a kind not kept returns true with `out` still empty, so an unknown field does
// no harm.
bool ReadValue(vt::JsonReader& r, Value& out, int depth) {
    r.SkipSpace();
    const char c = r.Peek();
    if (c == '"') {
        std::string s;
        if (!r.String(s)) return false;
        out.v = std::move(s);
        return true;
    }
    if (c == 't' || c == 'f') {
        const bool b = c == 't';
        if (!r.Literal(b ? "true" : "false")) return false;
        out.v = b;
        return true;
    }
    // Parse starts with depth 1 and each item is read with one less, so an array inside an array's
    // object is skipped, not stored. Items must be objects: [1,2] fails the parse.
    if (c == '[' && depth > 0) {
        r.Eat('[');
        std::vector<Object> items;
        r.SkipSpace();
        if (!r.Eat(']')) {
            for (;;) {
                Object o;
                if (!ReadObject(r, o, depth - 1)) return false;
                items.push_back(std::move(o));
                r.SkipSpace();
                if (r.Eat(']')) break;
                if (!r.Eat(',')) return r.Fail("expected ',' or ']'");
            }
        }
        out.v = std::move(items);
        return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        std::string_view text;
        if (!r.Number(text)) return false;
        int64_t n = 0;
        // "12" is read to its end and kept. "1.5" stops after the 1 and is not, nor is a number
        // too large for 64 bits.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // Fractions and exponents are no answer of this server: kept as nothing.
        if (ec == std::errc() && end == text.data() + text.size()) out.v = n;
        return true;
    }
    return r.Skip(4);
}

bool ReadObject(vt::JsonReader& r, Object& out, int depth) {
    return r.Object([&](std::string key) {
        Value v;
        if (!ReadValue(r, v, depth)) return false;
        // A key that appears twice keeps its last value.
        out.insert_or_assign(std::move(key), std::move(v));
        return true;
    });
}

std::optional<Object> Parse(std::string_view json) {
    vt::JsonReader r(json);
    Object o;
    // The outermost value must be an object, and only white space may follow it: a cut-off answer
    // or one with trailing text gives nullopt.
    if (!ReadObject(r, o, 1)) return std::nullopt;
    r.SkipSpace();
    if (!r.AtEnd()) return std::nullopt;
    return o;
}

// Null for a missing key and for a value of another type alike. The pointer leads into `o`, so it
// is good only while that object lives.
const int64_t* Int(const Object& o, std::string_view key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : std::get_if<int64_t>(&it->second.v);
}
const std::string* Str(const Object& o, std::string_view key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : std::get_if<std::string>(&it->second.v);
}

// A missing field or a number out of range rejects the entry. The ranges are tested before the
// casts to int, which could otherwise change the value. A long name is cut to kNameMax, not
// rejected, and each byte of a non-ASCII letter is tested on its own.
std::optional<WorldBoard::Entry> ReadEntry(const Object& o) {
    const int64_t *rank = Int(o, "rank"), *id = Int(o, "id"), *score = Int(o, "score"), *level = Int(o, "level"),
                  *run = Int(o, "run");
    const std::string* name = Str(o, "name");
    if (!rank || !id || !score || !level || !run || !name || *rank < 1 || *rank > INT32_MAX || *level < 0 ||
        *level > INT32_MAX)
        return std::nullopt;
    WorldBoard::Entry e;
    e.rank = int(*rank);
    e.id = *id;
    e.score = *score;
    e.level = int(*level);
    e.run = *run;
    // What is shown is what a name may be: anything else is drawn as '?'.
    for (char c : name->substr(0, values::kNameMax))
        e.name += (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') ? char(std::toupper(static_cast<unsigned char>(c))) : '?';
    return e;
}

// Text that is empty, not a number or too large leaves 0, which HasTicket then sees as a time long
// past.
int64_t ParseMs(const std::string& s) {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::string BearerOf(const vt::Prefs& account) { return account.GetString(kToken); }

}  // namespace

WorldBoard::WorldBoard(vt::IHttp* http, vt::Prefs& account, QueueStore queue, vt::Function<int64_t()> nowMs)
    : http_(http), account_(account), queueStore_(std::move(queue)), now_(std::move(nowMs)) {
    // The queue is read only when there is a server to send it to.
    if (http_) LoadQueue();
}

// Both halves are needed: the id names the player in the board request, the token goes with
// tickets and posts.
bool WorldBoard::Registered() const { return account_.GetInt(kId) > 0 && !account_.GetString(kToken).empty(); }
int64_t WorldBoard::PlayerId() const { return account_.GetInt(kId); }
std::string WorldBoard::PlayerName() const { return account_.GetString(kName); }

// `more` adds its fields only while tracing is on, so callers need not test for that themselves.
void WorldBoard::Trace(const char* step, const vt::Function<void(vt::TraceLine&)>& more) const {
    if (!vt::Tracing()) return;
    vt::TraceLine line("world");
    line.Add("step", step);
    if (more) more(line);
    vt::Trace(line);
}

bool WorldBoard::NameAllowed(std::string_view name) {
    // The length is tested first because front and back need a name that is not empty.
    if (name.size() < values::kNameMin || name.size() > values::kNameMax) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

bool WorldBoard::Register(const std::string& name) {
    if (!http_ || !NameAllowed(name) || naming_ == NameState::Sending) return false;
    naming_ = NameState::Sending;
    std::string body = "{\"name\":";
    vt::AppendJsonString(body, name);
    body += "}";
    Trace("register");
    // The name is captured by value because the answer comes after this call has returned. It is
    // stored only once the server has accepted it.
    http_->Send({"POST", "/v1/players", body, ""}, [this, name](const vt::HttpResponse& r) {
        std::optional<Object> o = r.status == 201 ? Parse(r.body) : std::nullopt;
        const int64_t* id = o ? Int(*o, "id") : nullptr;
        const std::string* token = o ? Str(*o, "token") : nullptr;
        if (id && token && *id > 0 && *id <= INT32_MAX && !token->empty()) {
            account_.SetInt(kId, int(*id));
            account_.SetString(kToken, *token);
            account_.SetString(kName, name);
            account_.SaveSoon();
            naming_ = NameState::Idle;
            Trace("registered", [&](vt::TraceLine& l) { l.Add("id", (long long)*id); });
            return;
        }
        // 409 means the name is taken. No answer, 429 or a 5xx may pass, so the player can try
        // again. Everything else counts as refused, including a 201 whose body lacks a usable id
        // or token.
        naming_ = r.status == 409                                  ? NameState::Taken
                  : !r.Answered() || r.status == 429 || r.status >= 500 ? NameState::Unreachable
                                                                     : NameState::Refused;
        Trace(naming_ == NameState::Taken ? "name_taken" : naming_ == NameState::Refused ? "name_refused" : "unreachable",
              [&](vt::TraceLine& l) { l.Add("status", r.status); });
    });
    return true;
}

// ---- Tickets -------------------------------------------------------------------------

void WorldBoard::StoreTicket(const std::optional<Ticket>& t) {
    // Nullopt empties every field, and an empty id is what StoredTicket reads as no ticket. The
    // seed and times are stored as text because they can exceed an int: a seed may reach
    // 4294967295.
    account_.SetString(kTicket, t ? t->id : "");
    account_.SetString(kTicketSeed, t ? std::to_string(t->seed) : "");
    account_.SetInt(kTicketLevel, t ? t->level : 0);
    account_.SetString(kTicketIssued, t ? std::to_string(t->issuedAt) : "");
    account_.SetString(kTicketExpires, t ? std::to_string(t->expiresAt) : "");
    account_.SaveSoon();
}

std::optional<WorldBoard::Ticket> WorldBoard::StoredTicket() const {
    Ticket t;
    t.id = account_.GetString(kTicket);
    if (t.id.empty()) return std::nullopt;
    const std::string seed = account_.GetString(kTicketSeed);
    uint32_t s = 0;
    auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), s);
    // A seed that is not wholly a number discards the ticket, since a run must use exactly the
    // seed that was issued.
    if (ec != std::errc() || end != seed.data() + seed.size()) return std::nullopt;
    t.seed = s;
    t.level = account_.GetInt(kTicketLevel);
    t.issuedAt = ParseMs(account_.GetString(kTicketIssued));
    t.expiresAt = ParseMs(account_.GetString(kTicketExpires));
    return t;
}

bool WorldBoard::HasTicket(int level) const {
    if (!http_ || !Registered()) return false;
    std::optional<Ticket> t = StoredTicket();
    // The margin is taken off the lifetime so a run does not start on a ticket about to end. With
    // a margin of 1000 ms, a ticket expiring at 50000 counts up to 48999.
    return t && t->level == level && t->expiresAt - values::kTicketMarginMs > now_();
}

std::optional<WorldBoard::Ticket> WorldBoard::TakeTicket(int level) {
    if (!HasTicket(level)) return std::nullopt;
    std::optional<Ticket> t = StoredTicket();
    // Cleared before the caller gets it, so no second session can take the same ticket. The next
    // Update finds none and may ask for another.
    StoreTicket(std::nullopt);
    Trace("ticket_used", [&](vt::TraceLine& l) { l.Add("seed", (long long)t->seed).Add("level", t->level); });
    return t;
}

std::optional<WorldBoard::Ticket> WorldBoard::ParseTicket(std::string_view json) {
    std::optional<Object> o = Parse(json);
    if (!o) return std::nullopt;
    const std::string* id = Str(*o, "ticket");
    const int64_t *seed = Int(*o, "seed"), *level = Int(*o, "level"), *issued = Int(*o, "issued_at"),
                  *expires = Int(*o, "expires_at");
    // Checked while still 64 bits wide, so the casts below cannot wrap a bad seed or level into a
    // valid one.
    if (!id || id->empty() || !seed || *seed < 0 || *seed > int64_t(UINT32_MAX) || !level || *level < 1 ||
        *level > INT32_MAX)
        return std::nullopt;
    Ticket t;
    t.id = *id;
    t.seed = uint32_t(*seed);
    t.level = int(*level);
    // When only the lifetime is missing, HasTicket takes one margin off the two given here, so the
    // ticket is usable for one margin after its issue.
    t.issuedAt = issued ? *issued : 0;
    // A server that states no lifetime: the ticket is taken to last as long as the margin twice.
    t.expiresAt = expires ? *expires : t.issuedAt + 2 * values::kTicketMarginMs;
    return t;
}

void WorldBoard::AskTicket(int level) {
    // Set before sending, so later Updates do not ask again while this request is out.
    ticketAsked_ = true;
    Trace("ticket_ask", [&](vt::TraceLine& l) { l.Add("level", level); });
    http_->Send({"POST", "/v1/runs/start", "{\"level\":" + std::to_string(level) + "}", BearerOf(account_)},
                [this, level](const vt::HttpResponse& r) {
                    ticketAsked_ = false;
                    std::optional<Ticket> t = r.status == 200 ? ParseTicket(r.body) : std::nullopt;
                    // A ticket for another level counts as a failure and waits like one.
                    if (t && t->level == level) {
                        ticketWait_ = 0;
                        StoreTicket(t);
                        Trace("ticket", [&](vt::TraceLine& l) { l.Add("level", t->level); });
                        return;
                    }
                    // The wait starts at 0, so the first failure gives kRetryFirstMs, and further
                    // ones twice and four times that, up to kRetryMaxMs. A success sets it back to
                    // 0.
                    ticketWait_ = std::clamp(ticketWait_ * 2, values::kRetryFirstMs, values::kRetryMaxMs);
                    ticketRetryAt_ = now_() + ticketWait_;
                    Trace(r.Answered() ? "ticket_refused" : "unreachable", [&](vt::TraceLine& l) { l.Add("status", r.status); });
                });
}

// ---- Runs ----------------------------------------------------------------------------

void WorldBoard::LoadQueue() {
    if (!queueStore_.load) return;
    const std::string text = queueStore_.load();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line break. A body must never contain one itself, or it would
        // be split here into two damaged lines.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A damaged line is no post: the server would refuse it anyway.
        if (Parse(line) && queue_.size() < values::kQueuedRunsKept) queue_.push_back(std::move(line));
        start = end + 1;
    }
}

void WorldBoard::SaveQueue() {
    if (!queueStore_.save) return;
    std::string text;
    for (const std::string& body : queue_) text += body + "\n";
    queueStore_.save(text);
}

void WorldBoard::RunEnded(const Ticket& ticket, const std::string& replay) {
    if (!http_) return;
    std::string body = "{\"ticket\":";
    vt::AppendJsonString(body, ticket.id);
    // The replay is raw bytes, which JSON text cannot hold. Base64 uses no character that needs
    // escaping, so it is joined in directly, unlike the ticket id.
    body += ",\"replay\":\"" + vt::Base64Encode(replay) + "\"}";
    // A full queue gives up its oldest run to make room for the new one.
    if (queue_.size() >= values::kQueuedRunsKept) {
        queue_.erase(queue_.begin());
        Trace("dropped");
    }
    queue_.push_back(std::move(body));
    // Saved before sending, so the run is still there if the game ends before the answer.
    SaveQueue();
    // A run played now is worth trying at once, whatever the wait of older ones.
    postRetryAt_ = 0;
    SendHead();
}

void WorldBoard::SendHead() {
    // One post at a time, and the oldest first. Returning here loses nothing: the run stays
    // queued, and Update calls again.
    if (!http_ || posting_ || queue_.empty() || !Registered() || now_() < postRetryAt_) return;
    posting_ = true;
    const std::string body = queue_.front();
    Trace("post", [&](vt::TraceLine& l) { l.Add("queued", (long long)queue_.size()); });
    http_->Send({"POST", "/v1/runs", body, BearerOf(account_)}, [this, body](const vt::HttpResponse& r) {
        posting_ = false;
        // These outcomes say nothing about the run itself, so it keeps its place at the head and
        // is sent again after the wait.
        const bool retry = !r.Answered() || r.status == 429 || r.status >= 500;
        if (retry) {
            postWait_ = std::clamp(postWait_ * 2, values::kRetryFirstMs, values::kRetryMaxMs);
            postRetryAt_ = now_() + postWait_;
            Trace("queued", [&](vt::TraceLine& l) { l.Add("queued", (long long)queue_.size()).Add("status", r.status); });
            return;
        }
        postWait_ = 0;
        // Answered: the run leaves the queue whatever the answer (a refusal is final).
        auto it = std::find(queue_.begin(), queue_.end(), body);
        // RunEnded may have dropped this run from a full queue while it was out, so it is found by
        // its body; erasing the front could remove a run never sent.
        if (it != queue_.end()) queue_.erase(it);
        SaveQueue();
        // Refusals count too, so a change here does not mean that lastRank_ is new.
        ++answers_;
        std::optional<Object> o = r.status == 200 ? Parse(r.body) : std::nullopt;
        auto accepted = o ? o->find("accepted") : Object::const_iterator();
        // The iterator is compared only when `o` holds an object. Just a JSON true accepts the
        // run: a missing field, false or the number 1 is a refusal.
        const bool* yes = o && accepted != o->end() ? std::get_if<bool>(&accepted->second.v) : nullptr;
        if (yes && *yes) {
            const int64_t *score = Int(*o, "score"), *rank = Int(*o, "rank");
            if (rank && *rank >= 1 && *rank <= INT32_MAX) lastRank_ = int(*rank);
            // Zero makes the loaded copy look old, so the next RefreshBoard fetches it again even
            // without `force`.
            boardAt_ = 0;  // the board has changed
            Trace("accepted", [&](vt::TraceLine& l) {
                l.Add("score", (long long)(score ? *score : 0)).Add("rank", (long long)(rank ? *rank : 0));
            });
        } else {
            std::string reason = "status " + std::to_string(r.status);
            if (o) {
                if (const std::string* s = Str(*o, "reason")) reason = *s;
                else if (const std::string* e = Str(*o, "error")) reason = *e;
            }
            Trace("refused", [&](vt::TraceLine& l) { l.Add("reason", reason); });
        }
        // Goes straight on to the next run, so a backlog empties one answer after another until it
        // is done or a failure starts a wait.
        SendHead();
    });
}

void WorldBoard::Update(int storedLevel) {
    if (!http_) return;
    // Answers come first so the tests below see their effect: a player registered by this delivery
    // can ask for a ticket in the same call. EndFrame is last, after the changes to the account.
    http_->Deliver();
    if (Registered()) {
        if (!ticketAsked_ && !HasTicket(storedLevel) && now_() >= ticketRetryAt_) AskTicket(storedLevel);
        SendHead();
    }
    account_.EndFrame();
}

// ---- The board -------------------------------------------------------------------------

std::optional<WorldBoard::Board> WorldBoard::ParseBoard(std::string_view json) {
    std::optional<Object> o = Parse(json);
    if (!o) return std::nullopt;
    Board b;
    // A missing list stays empty, but one that is not an array rejects the whole board. A bad
    // entry inside a list is left out alone.
    for (auto [key, list] : {std::pair{"top", &b.top}, std::pair{"around", &b.around}}) {
        auto it = o->find(key);
        if (it == o->end()) continue;
        const auto* items = std::get_if<std::vector<Object>>(&it->second.v);
        if (!items) return std::nullopt;
        for (const Object& item : *items)
            if (auto e = ReadEntry(item)) list->push_back(*e);
    }
    if (const int64_t* players = Int(*o, "players")) b.players = *players;
    // Sorted before the cut, so the best ranks are the ones kept. The neighbourhood keeps the
    // server's order.
    std::sort(b.top.begin(), b.top.end(), [](const Entry& x, const Entry& y) { return x.rank < y.rank; });
    if (b.top.size() > size_t(values::kBoardTop)) b.top.resize(size_t(values::kBoardTop));
    return b;
}

void WorldBoard::RefreshBoard(bool force) {
    // A request already out is not doubled, even with `force`. After a failure the age is not
    // looked at, so the next call tries again at once.
    if (!http_ || boardState_ == BoardState::Loading) return;
    if (!force && boardState_ == BoardState::Loaded && now_() - boardAt_ < values::kBoardFreshMs) return;
    boardState_ = BoardState::Loading;
    std::string path = "/v1/board?limit=" + std::to_string(values::kBoardTop);
    if (Registered()) path += "&around=" + std::to_string(PlayerId());
    http_->Send({"GET", path, "", ""}, [this](const vt::HttpResponse& r) {
        std::optional<Board> b = r.status == 200 ? ParseBoard(r.body) : std::nullopt;
        // The board fetched earlier stays in place; only the state tells that it could not be
        // renewed.
        if (!b) {
            boardState_ = BoardState::Unreachable;
            Trace("board_unreachable", [&](vt::TraceLine& l) { l.Add("status", r.status); });
            return;
        }
        board_ = std::move(*b);
        boardState_ = BoardState::Loaded;
        boardAt_ = now_();
        Trace("board", [&](vt::TraceLine& l) {
            l.Add("top", (long long)board_.top.size()).Add("players", (long long)board_.players);
        });
    });
}

std::optional<WorldBoard::Entry> WorldBoard::Own() const {
    if (!Registered()) return std::nullopt;
    // The neighbourhood is searched first, then the top. Both are from the last fetch, so the rank
    // may be behind LastRank.
    for (const auto* list : {&board_.around, &board_.top})
        for (const Entry& e : *list)
            if (e.id == PlayerId()) return e;
    return std::nullopt;
}

// Without a server `done` is called before this returns, otherwise when the answer is delivered,
// so a caller must be ready for both. An empty body counts as a failure.
void WorldBoard::FetchReplay(int64_t run, vt::Function<void(std::optional<std::string>)> done) {
    if (!http_) {
        if (done) done(std::nullopt);
        return;
    }
    Trace("replay_ask", [&](vt::TraceLine& l) { l.Add("run", (long long)run); });
    http_->Send({"GET", "/v1/runs/" + std::to_string(run) + "/replay", "", ""}, [done](const vt::HttpResponse& r) {
        if (done) done(r.status == 200 && !r.body.empty() ? std::optional<std::string>(r.body) : std::nullopt);
    });
}

}  // namespace Vantrel
