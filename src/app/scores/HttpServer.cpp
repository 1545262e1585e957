/*
 * Puts the Service behind an httplib server. Bind builds the server, installs its handlers and
 * takes the port, Run then blocks serving requests, and Stop ends that from elsewhere. A request
 * first meets the rate limiter, then a static file or the shared API handler, which copies it into
 * a Request and the Service's Response back out. Refusals made by the library or the limiter get
 * their bodies from SetError, so they look like the Service's own. Handlers run on several pool
 * threads at once and share the limiter, the log's mutex and the Service.
 */
#include "app/scores/HttpServer.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/scores/RateLimiter.h"
#include "app/scores/Service.h"

namespace Vantrel::app::scores {

namespace {

// Statuses without a line of their own fall into two groups: 503 gives "internal", 403 gives
// "refused".
const char* CodeFor(int status) {
    switch (status) {
        case 400: return "malformed";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 413: return "too_large";
        case 414: return "too_large";
        case 429: return "too_many_requests";
        default: return status >= 500 ? "internal" : "refused";
    }
}

std::string MessageFor(int status) {
    switch (status) {
        case 413: return "the request is over 64 KB";
        case 414: return "the request's address is too long";
        case 429: return "too many requests from this address; slow down";
        case 404: return "nothing here";
        default: return "the request was refused (" + std::to_string(status) + ")";
    }
}

void SetError(httplib::Response& res, int status) {
    const Response e = Service::Error(status, CodeFor(status), MessageFor(status));
    res.status = status;
    res.set_content(e.body, e.contentType.c_str());
}

// Steady time, so that a change of the system clock neither refills nor starves the limiter.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HttpServer::HttpServer(Service& service, HttpConfig config) : service_(service), config_(std::move(config)) {}
// Defined here because the header only declares httplib::Server, and unique_ptr needs the whole
// type to delete it.
HttpServer::~HttpServer() = default;

void HttpServer::Bind() {
    server_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *server_;
    // hardware_concurrency may return 0 when it does not know; the floor of 8 covers that too.
    // With 4 processors there are 8 threads, with 16 there are 16.
    const size_t threads = config_.threads > 0 ? size_t(config_.threads)
                                               : std::max<size_t>(8, std::thread::hardware_concurrency());
    // httplib takes ownership of the pool returned here and deletes it.
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_payload_max_length(config_.maxBodyBytes);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_keep_alive_timeout(5);
    // Answers go out as soon as they are written, not after the client's delayed ack.
    s.set_tcp_nodelay(true);

    // Shared ownership keeps the limiter alive inside the handler after Bind returns.
    auto limiter = std::make_shared<RateLimiter>(config_.ratePerSecond, config_.burst);
    const std::string proxy = config_.trustedProxy;
    s.set_pre_routing_handler([limiter, proxy](const httplib::Request& req, httplib::Response& res) {
        std::string address = req.remote_addr;
        // The header counts only when the peer is the configured proxy; from anyone else it is
        // just text the client chose.
        if (!proxy.empty() && address == proxy && req.has_header("X-Forwarded-For")) {
            const std::string chain = req.get_header_value("X-Forwarded-For");
            // A proxy appends the peer it saw, so the last entry is the proxy's own word and
            // earlier ones are the client's. "a, b" yields " b", then "b".
            const size_t comma = chain.rfind(',');
            address = chain.substr(comma == std::string::npos ? 0 : comma + 1);
            address.erase(0, address.find_first_not_of(' '));
            // For an entry of blanks alone npos + 1 wraps to 0, so the result is an empty string
            // rather than an exception.
            address.erase(address.find_last_not_of(' ') + 1);
        }
        if (limiter->Allow(address, SteadySeconds())) return httplib::Server::HandlerResponse::Unhandled;
        SetError(res, 429);
        res.set_header("Retry-After", "1");
        // The flooding connection is closed so that it holds no worker for long.
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });

    // Called from pool threads at the same time, so Service::Handle has to bear concurrent calls.
    // It captures this, so the HttpServer must stay in place while serving.
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        // The query map holds one value per key; when a parameter is repeated, the last one
        // visited wins.
        for (const auto& [k, v] : req.params) r.query[k] = v;
        r.authorization = req.get_header_value("Authorization");
        r.body = req.body;
        Response out = service_.Handle(r);
        res.status = out.status;
        res.set_content(std::move(out.body), out.contentType.c_str());
    };
    const char* api = R"(/v1/.*)";
    s.Get(api, handle);
    s.Post(api, handle);
    // These verbs are routed too, so that the Service rather than the library decides how to
    // answer them.
    s.Put(api, handle);
    s.Delete(api, handle);
    s.Patch(api, handle);
    // A page from another origin (the browser build's ?scores=URL) may call the API: players
    // prove who they are with a token in a header, never a cookie, so any origin may ask.
    s.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    s.Options(api, [](const httplib::Request&, httplib::Response& res) {
        // A browser's preflight is answered here without the Service, and may be remembered for
        // 86400 seconds, which is one day.
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });

    if (!config_.site.empty()) {
        std::error_code ec;
        // Checked at startup so that a mistyped folder stops the server at once; with ec, an
        // unreadable path also counts as no folder.
        if (!std::filesystem::is_directory(config_.site, ec))
            throw std::runtime_error("the site folder '" + config_.site + "' is not a folder");
        s.set_mount_point("/", config_.site);
        // Browsers compile WebAssembly as it streams in only when it says what it is.
        s.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        s.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    }
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Errors that already carry a body, such as the Service's, are left as they are.
        if (res.body.empty()) SetError(res, res.status);
    });
    // The exception's text is dropped, so the client learns no more than a 500.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) { SetError(res, 500); });
    if (config_.log) {
        // The logger is copied into a std::function, which a bare mutex would not allow. It keeps
        // lines from different threads whole.
        auto mutex = std::make_shared<std::mutex>();
        std::ostream* log = config_.log;
        // Method, path, status and address only: never a header or a body (tokens travel there).
        s.set_logger([log, mutex](const httplib::Request& req, const httplib::Response& res) {
            std::lock_guard lock(*mutex);
            *log << req.remote_addr << ' ' << req.method << ' ' << req.path << ' ' << res.status << '\n';
            log->flush();
        });
    }

    if (config_.port == 0) {
        // The library returns a negative number on failure, otherwise the port the system chose.
        port_ = s.bind_to_any_port(config_.host);
        if (port_ < 0) throw std::runtime_error("cannot listen on " + config_.host);
    } else {
        if (!s.bind_to_port(config_.host, config_.port))
            throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port));
        port_ = config_.port;
    }
}

// Bind must have succeeded first: it creates server_ and the socket used here. Blocks until Stop.
void HttpServer::Run() { server_->listen_after_bind(); }

void HttpServer::Stop() {
    // Before Bind there is nothing to stop, and the call does nothing.
    if (server_) server_->stop();
}

}  // namespace Vantrel::app::scores
