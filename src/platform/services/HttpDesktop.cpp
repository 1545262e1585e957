// The desktop's HTTP backend: cpp-httplib's blocking client on one worker thread, requests
// in the order they were sent, answers handed back through the mailbox. It is built as a
// module of its own (vantrel-net.so, see platform/posix/Module.h): cpp-httplib brings OpenSSL,
// which reads its configuration as it loads, and most runs never go online.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <httplib.h>

#include "platform/services/Http.h"

namespace vt {

namespace {

class DesktopHttp final : public IHttp {
public:
    explicit DesktopHttp(const HttpBase& base) : base_(base) {
        worker_ = std::thread([this] { Work(); });
    }
    ~DesktopHttp() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // A request in flight is cut off rather than waited for: quitting never hangs on it.
            if (client_) client_->stop();
        }
        wake_.notify_all();
        worker_.join();
    }

    void Send(HttpRequest request, Done done) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace_back(std::move(request), std::move(done));
            ++open_;
        }
        wake_.notify_one();
    }

    void Deliver() override {
        const size_t delivered = mailbox_.Deliver();
        std::lock_guard lock(mutex_);
        open_ -= std::min(open_, delivered);
    }

    size_t Pending() const override {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    static std::string Address(const HttpBase& b) {
        const bool v6 = b.host.find(':') != std::string::npos;
        return b.scheme + "://" + (v6 ? "[" + b.host + "]" : b.host) + ":" + std::to_string(b.port);
    }

    HttpResponse Perform(httplib::Client& client, const HttpRequest& request) {
        httplib::Headers headers{{"Accept", "application/json"}};
        if (!request.bearer.empty()) headers.emplace("Authorization", "Bearer " + request.bearer);
        HttpResponse out;
        bool tooLong = false;
        httplib::Result result = [&] {
            if (request.method == "POST") return client.Post(request.path, headers, request.body, "application/json");
            return client.Get(request.path, headers, [&](const char* data, size_t n) {
                if (out.body.size() + n > kHttpMaxBody) {
                    tooLong = true;
                    return false;
                }
                out.body.append(data, n);
                return true;
            });
        }();
        if (tooLong) {
            out = {};
            out.error = "answer too long";
            return out;
        }
        if (!result) {
            out.error = httplib::to_string(result.error());
            return out;
        }
        out.status = result->status;
        if (request.method == "POST") {
            if (result->body.size() > kHttpMaxBody) {
                out = {};
                out.error = "answer too long";
                return out;
            }
            out.body = std::move(result->body);
        }
        return out;
    }

    void Work() {
        httplib::Client client(Address(base_));
        client.set_connection_timeout(std::chrono::milliseconds(int(kHttpConnectSeconds * 1000)));
        client.set_read_timeout(std::chrono::milliseconds(int(kHttpTotalSeconds * 1000)));
        client.set_write_timeout(std::chrono::milliseconds(int(kHttpTotalSeconds * 1000)));
        client.set_keep_alive(true);
        {
            std::lock_guard lock(mutex_);
            client_ = &client;
        }
        for (;;) {
            std::pair<HttpRequest, Done> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            HttpResponse r = Perform(client, job.first);
            mailbox_.Post(std::move(job.second), std::move(r));
        }
        std::lock_guard lock(mutex_);
        client_ = nullptr;
    }

    HttpBase base_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<HttpRequest, Done>> jobs_;
    size_t open_ = 0;
    bool stopping_ = false;
    httplib::Client* client_ = nullptr;
    HttpMailbox mailbox_;
    std::thread worker_;
};

}  // namespace

}  // namespace vt

// The module's one entry point (platform/posix/HttpModule.cpp opens it): a client of the
// checked address, owned by the caller.
extern "C" vt::IHttp* vantrel_net_open(const vt::HttpBase* base) { return new vt::DesktopHttp(*base); }
