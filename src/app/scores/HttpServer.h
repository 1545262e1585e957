// The score server over HTTP/1.1: every /v1/ request goes to the Service, each client
// address is rate limited, bodies are bounded, and every refusal is a JSON error. With a
// site folder it also serves the browser build, so that one server is a whole setup.
#pragma once
#include <atomic>
#include <memory>
#include <ostream>
#include <string>

namespace httplib {
class Server;
}

namespace Vantrel::app::scores {

class Service;

struct HttpConfig {
    std::string host = "127.0.0.1";
    int port = 8090;  // 0: any free port (Port() tells which)
    double ratePerSecond = 10, burst = 40;  // per client address; rate <= 0: no limit
    size_t maxBodyBytes = 64 * 1024;
    std::string site;  // a folder to serve at "/", or empty
    // A reverse proxy's address: requests from it are counted against the last address in
    // their X-Forwarded-For header. Empty: every request is its peer's.
    std::string trustedProxy;
    int threads = 0;  // 0: one per processor, at least 8
    std::ostream* log = nullptr;  // one line per request (method, path, status, address)
};

class HttpServer {
public:
    HttpServer(Service& service, HttpConfig config);
    ~HttpServer();
    // Binds the listening socket; throws std::runtime_error with one line when it cannot.
    void Bind();
    int Port() const { return port_; }
    // Serves until Stop (from any thread, or a signal handler's thread).
    void Run();
    void Stop();

private:
    Service& service_;
    HttpConfig config_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
};

}  // namespace Vantrel::app::scores
