/*
 * Queues finished HTTP answers until the receiving thread collects them, and provides a scripted
 * backend and an address parser. In the scripted backend, Send only stores the request; Answer or
 * Fail marks it answered and posts a response to the mailbox, and the callback runs at the next
 * Deliver.
 */
#include "platform/services/Http.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace vt {

void HttpMailbox::Post(IHttp::Done done, HttpResponse response) {
    std::lock_guard lock(mutex_);
    ready_.emplace_back(std::move(done), std::move(response));
}

// Swaps the queue out under the lock, so an answer posted while callbacks run waits for the next
// call. The count includes answers without a callback.
size_t HttpMailbox::Deliver() {
    std::deque<std::pair<IHttp::Done, HttpResponse>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(ready_);
    }
    // Outside the lock: a callback may send the next request.
    for (auto& [done, response] : ready)
        if (done) done(response);
    return ready.size();
}

size_t HttpMailbox::Size() const {
    std::lock_guard lock(mutex_);
    return ready_.size();
}

void FakeHttp::Send(HttpRequest request, Done done) { calls_.push_back({std::move(request), std::move(done), false}); }

// An answered request moves from the first count to the mailbox's, so it stays pending until
// delivered.
size_t FakeHttp::Pending() const {
    size_t open = 0;
    for (const Call& c : calls_) open += c.answered ? 0 : 1;
    return open + mailbox_.Size();
}

const HttpRequest* FakeHttp::Next() const {
    for (const Call& c : calls_)
        if (!c.answered) return &c.request;
    return nullptr;
}

bool FakeHttp::Answer(int status, std::string body, std::string_view path) {
    for (Call& c : calls_) {
        // The path must match exactly, query included: "/v1/board" does not match
        // "/v1/board?limit=10".
        if (c.answered || (!path.empty() && c.request.path != path)) continue;
        // Marked rather than erased, so Calls() keeps the full history.
        c.answered = true;
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        mailbox_.Post(c.done, std::move(r));
        return true;
    }
    return false;
}

bool FakeHttp::Fail(std::string error) {
    for (Call& c : calls_) {
        if (c.answered) continue;
        c.answered = true;
        HttpResponse r;
        // The status stays 0, which is how Answered() tells this from a server's reply.
        r.error = std::move(error);
        mailbox_.Post(c.done, std::move(r));
        return true;
    }
    return false;
}

void FakeHttp::FailAll(std::string error) {
    // Each Fail marks one call answered, so the loop ends; it receives a copy of the text, leaving
    // `error` intact for the next.
    while (Fail(error)) {
    }
}

// Fills `out` as it goes, so after a false result it may hold some parts of the address; use it
// only on true.
bool ParseHttpBase(const std::string& base, HttpBase& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "score server address '" + base + "' " + why;
        return false;
    };
    const size_t sep = base.find("://");
    if (sep == std::string::npos) return fail("needs http:// or https://");
    out.scheme = base.substr(0, sep);
    if (out.scheme != "http" && out.scheme != "https") return fail("needs http:// or https://");
    std::string rest = base.substr(sep + 3);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find_first_of("/?#@") != std::string::npos) return fail("may hold only a host and a port");
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return fail("has an unclosed '['");
        out.host = rest.substr(1, close - 1);
        for (char c : out.host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return fail("has a bad host");
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return fail("has a bad port");
            port = rest.substr(close + 2);
        }
    } else {
        // Splits at the last colon; with none, substr takes the whole text. In "a:b:80" the host
        // would be "a:b", which the character check refuses.
        const size_t colon = rest.rfind(':');
        out.host = rest.substr(0, colon);
        if (colon != std::string::npos) port = rest.substr(colon + 1);
        for (char c : out.host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return fail("has a bad host");
    }
    if (out.host.empty()) return fail("has no host");
    out.port = out.scheme == "https" ? 443 : 80;
    if (base.find("://") != std::string::npos && !port.empty()) {
        int p = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // Requiring `end` at the end of the text refuses "80x"; the first-digit test refuses
        // "080".
        if (ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535 || port[0] == '0')
            return fail("has a bad port");
        out.port = p;
    } else if (rest.find(':') != std::string::npos && rest[0] != '[') {
        return fail("has a bad port");
    }
    return true;
}

}  // namespace vt
