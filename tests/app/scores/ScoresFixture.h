// What the score server's tests share: real runs recorded in-process by the game's bot from a
// ticket's seed, and stores to run against (SQLite in a temporary folder; PostgreSQL when
// VANTREL_TEST_PG names a server, each store in a schema of its own).
#pragma once
#include <cstdint>
#include <memory>
#include <functional>
#include <map>
#include <string>

#include "app/Options.h"
#include "platform/core/Function.h"
#include "platform/replay/ReplayFile.h"
#include "app/scores/Store.h"

namespace Vantrel::app::scores::testing {

struct RecordedRun {
    std::string bytes;
    int score = 0, level = 0;
    double played = 0;  // seconds, the recorded steps added up
    uint64_t frames = 0;
};

// The first run of a session started from `seed` on `level`, played by the bot with frame
// steps of `dt` seconds (`loseAt`: the score the bot loses at).
RecordedRun RecordRun(uint64_t seed, int level, int loseAt = 8, double dt = 1.0 / 60.0,
                      app::AutoplayMode mode = app::AutoplayMode::LoseAt);

// Rewrites a replay file frame by frame: `edit` may change the header and each frame.
std::string Rewrite(const std::string& bytes, const vt::Function<void(vt::replay::Header&)>& header,
                    const vt::Function<void(uint64_t index, vt::replay::Frame&)>& frame = {});

// A store for one test, removed with it. Null with `skip` set when its kind is not available.
struct TestStore {
    std::unique_ptr<Store> store;
    std::string where;  // the path or URL it was opened from
    std::string dir;    // SQLite: its folder
    std::string schema; // PostgreSQL: its schema
    ~TestStore();
};
std::unique_ptr<TestStore> MakeTestStore(const std::string& kind, std::string* skip, Blocks blocks = {});
// Opens the same store again (a second server instance, or after a restart).
std::unique_ptr<Store> Reopen(const TestStore& s);

// The kinds every store test runs on.
inline const char* const kStoreKinds[] = {"sqlite", "postgresql"};

}  // namespace Vantrel::app::scores::testing

namespace Vantrel::app::scores::testing {
// A JSON object's top-level members: strings decoded, anything else as written. Empty when
// `json` is not an object.
std::map<std::string, std::string> Members(const std::string& json);
}  // namespace Vantrel::app::scores::testing
