// The score server's answers, apart from HTTP itself: registering players, issuing tickets,
// verifying posted runs by playing their replays through the game's own simulation, and the
// board. Safe to call from several threads at once; replays are played one at a time (the
// simulation's state is the process's own).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/scores/Store.h"
#include "platform/core/Function.h"

namespace Vantrel::app::scores {

struct Request {
    std::string method, path;
    std::map<std::string, std::string> query;
    std::string authorization;  // the Authorization header as sent, or empty
    std::string body;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

struct Settings {
    // How long a ticket may be posted on.
    int64_t ticketLifetimeMs = 2 * 3600 * 1000;
    // Real speed: the time from a ticket to its post may fall short of the replay's played
    // time by this much (clocks, the network, a frame's rounding), and by no more.
    double toleranceSeconds = 2.0;
    double toleranceFraction = 0.02;
    // Slow motion: no screen shows more frames a second than this, so a run whose recorded
    // steps are shorter on average was slowed down to be played.
    double maxFramesPerSecond = 500;
    // Processor time one replay may take to verify; a replay that needs more is refused.
    double verifyCpuSeconds = 2.0;
    // Milliseconds since the Unix epoch; the system clock when empty (tests give their own).
    vt::Function<int64_t()> clockMs;
};

class Service {
public:
    Service(Store& store, Settings settings);
    Response Handle(const Request& request);

    // One refusal: {"error":code,"message":message} with `status`.
    static Response Error(int status, const std::string& code, const std::string& message);

private:
    int64_t Now() const;
    Response AddPlayer(const Request& r);
    Response StartRun(const Request& r, int64_t player);
    Response PostRun(const Request& r, int64_t player);
    Response ReadBoard(const Request& r);
    Response Replay(int64_t run);

    Store& store_;
    Settings settings_;
};

// The one-line name rule: 3 to 16 ASCII letters, digits and spaces, no space at either end.
bool ValidName(const std::string& name);

}  // namespace Vantrel::app::scores
