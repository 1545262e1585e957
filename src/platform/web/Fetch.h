// The browser's HTTP backend: the page's fetch(), each request cut off after the bounded
// time by an AbortController. Answers arrive in the page's own tasks, between frames, and
// wait in the mailbox for Deliver().
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/services/Http.h"

namespace vt::web {

class FetchHttp final : public IHttp {
public:
    // `base` like "http://127.0.0.1:8090"; empty: the page's own origin.
    explicit FetchHttp(std::string base);
    ~FetchHttp() override;
    void Send(HttpRequest request, Done done) override;
    void Deliver() override { mailbox_.Deliver(); }
    size_t Pending() const override { return open_.size() + mailbox_.Size(); }

    // From the page's answer callback.
    void Complete(int id, HttpResponse response);

private:
    std::string base_;
    std::map<int, Done> open_;
    HttpMailbox mailbox_;
    int next_ = 1;
};

// A value of the page's localStorage (nullopt when absent or refused), and a write of one
// (false when the browser refused it).
std::optional<std::string> LocalGet(const std::string& key);
bool LocalSet(const std::string& key, const std::string& value);

}  // namespace vt::web
