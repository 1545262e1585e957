// vantrel-scores' command line: a wrong option or a database it cannot use stops it with one
// line and a status, and a file that is not its database is left as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/scores/Crypto.h"

namespace Vantrel::app {
namespace {

struct Ran {
    int status = -1;
    std::string err;
};

Ran RunServer(const std::string& args) {
    // A server that did start instead would wait for requests: stopped after 20 s, status 124.
    const std::string cmd = "timeout 20 " + std::string(VANTREL_SCORES_BINARY) + " " + args + " 2>&1 >/dev/null";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.err.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(ScoresMainTest, WhatItCannotUseStopsItWithOneLine) {
    const auto dir = std::filesystem::temp_directory_path() / ("vt-scores-main-" + scores::RandomHex(6));
    std::filesystem::create_directories(dir);
    const std::string notADatabase = (dir / "scores.db").string();
    std::ofstream(notADatabase) << "these are somebody's notes, not a database\n";
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--frob", 2, "unknown option"},
        {"--port", 2, "missing value"},
        {"--port 70000", 2, "bad value for --port"},
        {"--rate -1", 2, "bad value for --rate"},
        {"--port 0 --db '" + notADatabase + "/inside/s.db'", 1, "cannot open"},  // a file, not a folder
        {"--port 0 --db '" + notADatabase + "'", 1, "not a database"},
        {"--port 0 --db 'postgresql://nobody@/postgres?host=" + dir.string() + "&port=1'", 1, "cannot connect"},
        {"--port 0 --site '" + (dir / "missing").string() + "' --db '" + (dir / "ok.db").string() + "'", 1, "site folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = RunServer(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    std::ifstream in(notADatabase);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "these are somebody's notes, not a database\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Vantrel::app
