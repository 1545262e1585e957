// The server over real HTTP on loopback (a free port): bounded bodies, JSON for every refusal,
// one address's flood refused while another address is served, no token in the log, and the
// browser build served beside the API.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/scores/Crypto.h"
#include "app/scores/HttpServer.h"
#include "app/scores/ScoresFixture.h"
#include "app/scores/Service.h"

namespace Vantrel::app::scores {
namespace {

using namespace testing;

// A status of 0 means that the connection failed or the response was incomplete.
struct Reply {
    int status = 0;
    std::string headers, body;
};

// One request on its own connection, from `from` (any loopback address) to the server.
Reply Send(int port, const std::string& method, const std::string& path, const std::string& body = "",
           const std::string& extraHeaders = "", const char* from = "127.0.0.1") {
    Reply out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return out;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Binding the client's end sets the address the server sees as its peer. The port is left at 0
    // for the system to choose.
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return out;
    }
    // Each extra header must bring its own line ending, because Content-Length follows directly.
    std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (size_t sent = 0; sent < req.size();) {
        const ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
        // A failed send is not the end: a server that refuses a large body may answer and close
        // before taking all of it, and that answer is still read below.
        if (n <= 0) break;
        sent += size_t(n);
    }
    std::string all;
    char buf[8192];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, size_t(n));
    ::close(fd);
    const size_t end = all.find("\r\n\r\n");
    // The status code sits at characters 9 to 11 of "HTTP/1.1 413", so a shorter response has
    // none.
    if (all.size() < 12 || end == std::string::npos) return out;
    out.status = std::atoi(all.c_str() + 9);
    out.headers = all.substr(0, end);
    out.body = all.substr(end + 4);
    return out;
}

// Runs a real server on a thread of its own over a temporary SQLite store. A test calls Start once
// with its configuration and then talks to Port(). TearDown stops the server and joins the thread
// before the members go, since destroying a thread that is still joinable ends the program.
class HttpTest : public ::testing::Test {
protected:
    void Start(HttpConfig config) {
        std::string skip;
        db_ = MakeTestStore("sqlite", &skip);
        service_ = std::make_unique<Service>(*db_->store, Settings{});
        // Port and log are set here whatever the test passed in; port 0 asks the system for a free
        // one.
        config.port = 0;
        config.log = &log_;
        server_ = std::make_unique<HttpServer>(*service_, config);
        // Bound before the thread starts, so Port() is known as soon as Start returns and a first
        // connection does not race the server.
        server_->Bind();
        thread_ = std::thread([this] { server_->Run(); });
    }
    void TearDown() override {
        // Both checks matter: a test may not have reached Start, or may have stopped and joined
        // the server itself.
        if (server_) server_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    int Port() const { return server_->Port(); }

    // Declared in the order they are built on one another. Destruction runs backwards, so the
    // server goes before the service, and the service before the store.
    std::unique_ptr<TestStore> db_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
    std::ostringstream log_;
};

TEST_F(HttpTest, EveryRefusalIsJsonWithItsStatus) {
    Start({});
    struct Case {
        std::string method, path, body;
        int status;
        const char* error;
    };
    // The first body is not JSON either, so its 413 rather than 400 shows that size is judged
    // before the content is parsed.
    const Case cases[] = {
        {"POST", "/v1/players", std::string(65 * 1024, 'x'), 413, "too_large"},
        {"POST", "/v1/runs", "{\"ticket\":\"t\",\"replay\":\"" + std::string(70 * 1024, 'A') + "\"}", 413, "too_large"},
        {"POST", "/v1/players", "{\"name\":", 400, "malformed"},
        {"GET", "/v1/nowhere", "", 404, "not_found"},
        {"GET", "/elsewhere", "", 404, "not_found"},
        {"POST", "/v1/runs/start", "{}", 401, "missing_token"},
        {"DELETE", "/v1/board", "", 405, "method_not_allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const Reply r = Send(Port(), c.method, c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.body.substr(0, 200);
        EXPECT_NE(r.headers.find("Content-Type: application/json"), std::string::npos) << r.headers;
        // A body that is not a JSON object gives no members, so the error compares as empty and
        // the case fails.
        EXPECT_EQ(Members(r.body)["error"], c.error) << r.body.substr(0, 200);
    }
    // Just under the bound is read as usual.
    const std::string padded = "{\"name\":\"Ada 99\",\"pad\":\"" + std::string(60 * 1024, ' ') + "\"}";
    EXPECT_EQ(Send(Port(), "POST", "/v1/players", padded).status, 201);
}

TEST_F(HttpTest, APageFromAnotherOriginMayCallTheApi) {
    Start({});
    const Reply pre = Send(Port(), "OPTIONS", "/v1/runs", "",
                           "Origin: http://127.0.0.1:8080\r\nAccess-Control-Request-Method: POST\r\n"
                           "Access-Control-Request-Headers: authorization, content-type\r\n");
    EXPECT_EQ(pre.status, 204);
    EXPECT_NE(pre.headers.find("Access-Control-Allow-Origin: *"), std::string::npos) << pre.headers;
    EXPECT_NE(pre.headers.find("Access-Control-Allow-Headers: Authorization, Content-Type"), std::string::npos) << pre.headers;
    // One answer is a success and the other a 401. A page needs the header on both, or its script
    // could not read why it was refused.
    for (const Reply& r : {Send(Port(), "GET", "/v1/board"), Send(Port(), "POST", "/v1/runs/start", "{}")})
        EXPECT_NE(r.headers.find("Access-Control-Allow-Origin: *"), std::string::npos) << r.headers;
}

TEST_F(HttpTest, OneAddressFloodingIsRefusedWhileAnotherIsServed) {
    HttpConfig config;
    // The flooding address gets 20 requests at once and 20 a second after that. In two seconds
    // about 60 get through, however many are sent.
    config.ratePerSecond = 20;
    config.burst = 20;
    Start(config);
    std::atomic<bool> stop{false};
    std::atomic<int> tooMany{0}, flooded{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 4; ++t)
        flood.emplace_back([&] {
            // The four threads send at most 6000 requests together and stop early once the other
            // player is done.
            for (int i = 0; i < 1500 && !stop; ++i) {
                const Reply r = Send(Port(), "GET", "/v1/board", "", "", "127.0.0.1");
                ++flooded;
                if (r.status == 429) {
                    ++tooMany;
                    EXPECT_EQ(Members(r.body)["error"], "too_many_requests");
                }
            }
        });
    // A player on another address, at a player's pace, all the while.
    int served = 0, asked = 0;
    while (flooded < 200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flood has made 200 requests by now, ten times its burst, so its bucket has run dry.
    // These 15 requests stay under the second address's own burst of 20, so a refusal could only
    // come from sharing a bucket.
    for (; asked < 15; ++asked) {
        served += Send(Port(), "GET", "/v1/board", "", "", "127.0.0.2").status == 200;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto& t : flood) t.join();
    EXPECT_EQ(served, asked);
    // More than half refused shows that the limit held for the whole flood and not just for a
    // moment.
    EXPECT_GT(tooMany.load(), flooded.load() / 2);
}

TEST_F(HttpTest, ThroughATrustedProxyEachForwardedClientHasItsOwnBucket) {
    HttpConfig config;
    config.ratePerSecond = 1;
    config.burst = 2;
    config.trustedProxy = "127.0.0.1";
    Start(config);
    // The client stands last in the list, where a proxy appends the peer it saw. The first entry
    // is the same in each request, so a server that counted by it would put both clients in one
    // bucket.
    auto via = [&](const char* client) {
        return Send(Port(), "GET", "/v1/board", "", std::string("X-Forwarded-For: 203.0.113.9, ") + client + "\r\n").status;
    };
    EXPECT_EQ(via("198.51.100.1"), 200);
    EXPECT_EQ(via("198.51.100.1"), 200);
    // The burst of 2 is spent, and at one token a second the third request comes too soon.
    EXPECT_EQ(via("198.51.100.1"), 429);
    EXPECT_EQ(via("198.51.100.2"), 200);
    // Another peer's forwarded header is not believed: it is counted as itself.
    EXPECT_EQ(Send(Port(), "GET", "/v1/board", "", "X-Forwarded-For: 198.51.100.3\r\n", "127.0.0.2").status, 200);
    EXPECT_EQ(Send(Port(), "GET", "/v1/board", "", "X-Forwarded-For: 198.51.100.4\r\n", "127.0.0.2").status, 200);
    // Three different forwarded addresses, yet the third request is refused: all of them counted
    // against 127.0.0.2.
    EXPECT_EQ(Send(Port(), "GET", "/v1/board", "", "X-Forwarded-For: 198.51.100.5\r\n", "127.0.0.2").status, 429);
}

TEST_F(HttpTest, NoTokenReachesTheLog) {
    Start({});
    const Reply made = Send(Port(), "POST", "/v1/players", "{\"name\":\"Ada 99\"}");
    ASSERT_EQ(made.status, 201);
    const std::string token = Members(made.body)["token"];
    // Guards the search at the end, since an empty token would be found in whatever the log holds.
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(Send(Port(), "POST", "/v1/runs/start", "{}", "Authorization: Bearer " + token + "\r\n").status, 200);
    // A refused token must stay out of the log as well as an accepted one, and this header
    // contains the real token.
    EXPECT_EQ(Send(Port(), "POST", "/v1/runs/start", "{}", "Authorization: Bearer " + token + "x\r\n").status, 401);
    // The server's thread writes to the log stream, so it has to finish before the text is read
    // here.
    server_->Stop();
    thread_.join();
    const std::string log = log_.str();
    // Shows that these requests were logged at all; otherwise the absence of the token would prove
    // nothing.
    EXPECT_NE(log.find("POST /v1/runs/start 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
}

TEST_F(HttpTest, TheBrowserBuildIsServedBesideTheApi) {
    const auto site = std::filesystem::temp_directory_path() / ("vt-site-" + RandomHex(6));
    std::filesystem::create_directories(site);
    // The temporary stream closes at the end of the statement, so the page is on disk before the
    // server starts.
    std::ofstream(site / "index.html") << "<!doctype html><title>Vantrel</title>";
    std::ofstream(site / "game.wasm") << "\0asm";
    HttpConfig config;
    config.site = site.string();
    Start(config);
    const Reply page = Send(Port(), "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html><title>Vantrel</title>");
    EXPECT_NE(Send(Port(), "GET", "/game.wasm").headers.find("Content-Type: application/wasm"), std::string::npos);
    // With a site folder set, API paths are still answered by the service.
    EXPECT_EQ(Send(Port(), "GET", "/v1/board").body, "{\"top\":[],\"around\":[],\"players\":0}");
    // Send writes the path as given, while browsers collapse ".." before sending, so the server
    // itself has to refuse to leave the folder.
    const Reply outside = Send(Port(), "GET", "/../../etc/passwd");
    EXPECT_NE(outside.status, 200);
    EXPECT_EQ(outside.body.find("root:"), std::string::npos);
    std::filesystem::remove_all(site);
}

}  // namespace
}  // namespace Vantrel::app::scores
