// Background HTTP requests for the game's online features. A request is handed over and
// returns at once; its answer (or the reason there is none) is handed back on the game thread
// when the front end calls Deliver() between frames, so nothing on the network ever holds a
// frame up. Every backend bounds how long a request may take.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Function.h"

namespace vt {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string path;            // "/v1/board?limit=10", below the backend's base address
    std::string body;            // POST: JSON
    std::string bearer;          // sent as "Authorization: Bearer ..." when not empty
    friend bool operator==(const HttpRequest&, const HttpRequest&) = default;
};

struct HttpResponse {
    // 0: no answer came (no connection, a timeout, the address refused); `error` says why.
    int status = 0;
    std::string body;
    std::string error;
    bool Answered() const { return status != 0; }
};

class IHttp {
public:
    using Done = vt::Function<void(const HttpResponse&)>;
    virtual ~IHttp() = default;
    // Never blocks. `done` is called from a later Deliver(), never from inside Send().
    virtual void Send(HttpRequest request, Done done) = 0;
    // Between frames, on the game thread: the answers that came in since the last call.
    virtual void Deliver() = 0;
    // Requests handed over whose answer has not been delivered yet.
    virtual size_t Pending() const = 0;
};

// The most a request may take, connecting included, before it counts as unanswered.
inline constexpr double kHttpConnectSeconds = 3;
inline constexpr double kHttpTotalSeconds = 10;
// The largest answer kept (a replay download is the largest: well under this).
inline constexpr size_t kHttpMaxBody = size_t(4) << 20;

// Completions made on another thread (a worker, a browser callback), queued until Deliver().
class HttpMailbox {
public:
    void Post(IHttp::Done done, HttpResponse response);
    // The number of answers delivered.
    size_t Deliver();
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<IHttp::Done, HttpResponse>> ready_;
};

// The twin for tests: records every request and answers only when told to.
class FakeHttp final : public IHttp {
public:
    struct Call {
        HttpRequest request;
        Done done;
        bool answered = false;
    };
    void Send(HttpRequest request, Done done) override;
    void Deliver() override { mailbox_.Deliver(); }
    size_t Pending() const override;

    // Every request so far, answered or not, in order.
    const std::deque<Call>& Calls() const { return calls_; }
    // The oldest request not answered yet, or null.
    const HttpRequest* Next() const;
    // Answers the oldest open request (to `path`, when given); it is
    // delivered at the next Deliver(). False if there is none.
    bool Answer(int status, std::string body, std::string_view path = {});
    // Answers it with no answer at all, as a dead network does.
    bool Fail(std::string error = "no connection");
    // Answers every open request the same way (a server that is down).
    void FailAll(std::string error = "no connection");

private:
    std::deque<Call> calls_;
    HttpMailbox mailbox_;
};

// The desktop backend (cpp-httplib on one worker thread); null with `error` set for an
// address it cannot use. `base` is "http://host[:port]" or "https://host[:port]".
std::unique_ptr<IHttp> OpenHttpClient(const std::string& base, std::string* error);

// The address's scheme, host and port, checked: "http"/"https", a host of letters, digits,
// dots, dashes (or a bracketed IPv6 address) and a port 1..65535. False with `error` set.
struct HttpBase {
    std::string scheme, host;
    int port = 0;
};
bool ParseHttpBase(const std::string& base, HttpBase& out, std::string* error);

}  // namespace vt
