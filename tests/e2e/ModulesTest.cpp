// The window's libraries (SDL and the X11, Wayland, audio and D-Bus libraries it brings) and
// the HTTP client's (OpenSSL) load only when a run uses them: each lives in a module the
// executable opens then. What the dynamic loader itself reports loading is what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/Runner.h"

namespace {

namespace fs = e2e::fs;

struct Loading {
    const char* what;
    std::string args;
    bool window, http;  // whether the run loads the window's, the HTTP client's libraries
};

TEST(ModulesTest, AHeadlessRunLoadsOnlyTheLibrariesItUses) {
    e2e::Sandbox box("modules");
    const std::string shot = (box.dir / "shot.png").string();
    const std::vector<Loading> runs = {
        {"a plain run", "--duration 0.1", false, false},
        {"screenshots", "--duration 0.2 --screenshot '0.1:" + shot + "'", false, false},
        // Nothing answers on port 9; the run goes on offline, after the client was opened.
        {"the world board", "--duration 0.1 --scores http://127.0.0.1:9", false, true},
    };
    for (const Loading& run : runs) {
        SCOPED_TRACE(run.what);
        const e2e::Run r = e2e::Headless("--prefs '" + box.prefs.string() + "' " + run.args, box.dir, 60, "env LD_DEBUG=libs ");
        ASSERT_EQ(r.status, 0) << r.errors;
        // The loader's line for each library it starts: "calling init: /lib/.../libSDL2-2.0.so.0".
        auto loaded = [&r](const char* file) {
            std::istringstream lines(r.errors);
            for (std::string line; std::getline(lines, line);)
                if (line.find("calling init: ") != std::string::npos && line.find(file) != std::string::npos) return true;
            return false;
        };
        ASSERT_TRUE(loaded("libstdc++")) << "the loader reported nothing:\n" << r.errors;
        EXPECT_EQ(loaded("libSDL2"), run.window);
        EXPECT_EQ(loaded("vantrel-window.so"), run.window);
        EXPECT_EQ(loaded("libssl"), run.http);
        EXPECT_EQ(loaded("vantrel-net.so"), run.http);
    }
}

// An executable whose modules are missing says so in one line and plays on without what it
// cannot open: no window at all, or no world board for a headless run.
TEST(ModulesTest, AMissingModuleIsOneLineNamingIt) {
    e2e::Sandbox box("modules-missing");
    const fs::path alone = box.dir / "vantrel";
    fs::copy_file(VANTREL_BINARY, alone);
    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* module;
    };
    const std::vector<Case> cases = {
        {"the window", "", 1, "vantrel-window.so"},
        {"the world board", "--headless --duration 0.1 --scores http://127.0.0.1:9", 2, "vantrel-net.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path err = box.dir / "stderr.txt";
        const std::string cmd = "timeout -k 5 60 '" + alone.string() + "' --prefs '" + box.prefs.string() + "' " + c.args +
                                " >/dev/null 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        const std::string text = e2e::ReadFile(err);
        EXPECT_NE(text.find(c.module), std::string::npos) << text;
        EXPECT_NE(text.find(box.dir.string()), std::string::npos) << "the message names where it looked:\n" << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

}  // namespace
