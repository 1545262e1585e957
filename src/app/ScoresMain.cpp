// vantrel-scores: the world board's server. It keeps players and their best runs and believes
// no score it is sent: each posted run is its replay, played through the game's own
// simulation here, and the score is what that playback comes to.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "app/scores/HttpServer.h"
#include "app/scores/Service.h"
#include "app/scores/Store.h"

namespace {

// The defaults quoted here are plain text. Apart from the database path, main sets none of them
// itself, so a default changed in HttpConfig or Settings has to be changed here too.
const char kUsage[] =
    "usage: vantrel-scores [--db PATH|postgresql://...] [--listen HOST] [--port N] [--site DIR]\n"
    "                      [--rate N] [--burst N] [--proxy ADDR] [--threads N] [--verify-budget-ms N]\n"
    "                      [--tolerance-ms N] [--log] [--populate N]\n"
    "  --db       the SQLite file (default $XDG_DATA_HOME/vantrel-scores/scores.db) or a PostgreSQL URL\n"
    "  --listen   the address to listen on (default 127.0.0.1); --port (default 8090, 0: any free one)\n"
    "  --site     a folder served at / (the browser build)\n"
    "  --rate     requests a second per client address (default 10, 0: no limit); --burst (default 40)\n"
    "  --proxy    a reverse proxy's address: its requests count against their X-Forwarded-For client\n"
    "  --verify-budget-ms  processor time one replay may take to check (default 2000)\n"
    "  --tolerance-ms      how far a ticket's age may fall short of its run's played time (default\n"
    "                      2000, plus 2% of the played time)\n"
    "  --log      one line per request on standard error (no headers, no bodies)\n"
    "  --populate fill an empty store with N made-up players and exit (for the load benchmark)\n";

// Takes digits only, so a sign, a space or an empty text is refused. Twelve digits at most keep
// atoll far from overflow. `out` is written even when the range test fails: "70000" for a port
// leaves 70000 there and returns false, so callers use it only after true.
bool Number(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoll(text.c_str());
    return out >= lo && out <= hi;
}

}  // namespace

// Exit codes: 0 after help, populating or a normal stop, 2 for a bad command line, 1 when opening
// the store or serving throws.
int main(int argc, char** argv) {
    using namespace Vantrel::app::scores;
    HttpConfig http;
    Settings settings;
    std::string db = DefaultDatabasePath();
    // -1 means not asked for; Number admits 1 and up, so a test for above zero tells the two
    // apart.
    long long populate = -1;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--log") {
            http.log = &std::cerr;
            continue;
        }
        // Options without a value must be handled above this point. An unknown option in last
        // place ends here too, hence the message that names both causes.
        if (i + 1 >= args.size()) {
            std::cerr << "vantrel-scores: unknown option or missing value: '" << a << "' (see --help)\n";
            return 2;
        }
        // The next argument is taken as it stands, even one starting with dashes: "--db --log"
        // names a database "--log". An option given twice keeps its last value.
        const std::string& v = args[++i];
        long long n = 0;
        auto bad = [&] {
            std::cerr << "vantrel-scores: bad value for " << a << ": '" << v << "'\n";
            return 2;
        };
        if (a == "--db") db = v;
        else if (a == "--listen") http.host = v;
        else if (a == "--port") { if (!Number(v, 0, 65535, n)) return bad(); http.port = int(n); }
        else if (a == "--site") http.site = v;
        else if (a == "--rate") { if (!Number(v, 0, 1000000000, n)) return bad(); http.ratePerSecond = double(n); }
        else if (a == "--burst") { if (!Number(v, 1, 1000000000, n)) return bad(); http.burst = double(n); }
        else if (a == "--proxy") http.trustedProxy = v;
        else if (a == "--threads") { if (!Number(v, 1, 4096, n)) return bad(); http.threads = int(n); }
        else if (a == "--verify-budget-ms") { if (!Number(v, 1, 3600000, n)) return bad(); settings.verifyCpuSeconds = double(n) / 1000; }
        else if (a == "--tolerance-ms") { if (!Number(v, 0, 3600000, n)) return bad(); settings.toleranceSeconds = double(n) / 1000; }
        else if (a == "--populate") { if (!Number(v, 1, 100000000, n)) return bad(); populate = n; }
        else {
            std::cerr << "vantrel-scores: unknown option '" << a << "' (see --help)\n";
            return 2;
        }
    }

    // SIGINT and SIGTERM stop the server between requests; every thread leaves them to the
    // one that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this comes before the store or
    // server can start one; a thread begun earlier could still receive SIGTERM and end the process
    // by its default action. A signal arriving during startup stays pending until sigwait takes
    // it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        auto store = OpenStore(db);
        if (populate > 0) {
            store->Populate(populate, 1);
            std::cout << "{\"ev\":\"populated\",\"players\":" << populate << "}" << std::endl;
            return 0;
        }
        Service service(*store, settings);
        HttpServer server(service, http);
        // Binding comes before the line below, so with port 0 it can report the port really
        // obtained; endl flushes it at once to a reader on a pipe.
        server.Bind();
        const bool pg = db.rfind("postgres", 0) == 0;
        std::cout << "{\"ev\":\"listening\",\"host\":\"" << http.host << "\",\"port\":" << server.Port()
                  << ",\"store\":\"" << (pg ? "postgresql" : "sqlite") << "\"}" << std::endl;
        // Only a file path is printed, as a PostgreSQL URL may carry a password.
        if (!pg) std::cerr << "vantrel-scores: database " << db << "\n";
        // Stop runs on an ordinary thread rather than in a signal handler, so it is not limited to
        // async-signal-safe calls.
        std::thread watcher([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            server.Stop();
        });
        // Detached because a signal may never come: if Run throws, a join would wait forever, and
        // destroying a joinable thread would terminate the process.
        watcher.detach();
        server.Run();
    } catch (const std::exception& e) {
        std::cerr << "vantrel-scores: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
