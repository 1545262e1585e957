// Runs the real executable in headless mode and reads back its trace and stored preferences.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/FlatJson.h"

namespace e2e {

namespace fs = std::filesystem;
using Vantrel::app::JsonObject;

struct Run {
    int status = -1;
    std::vector<JsonObject> trace;
    std::string traceText;
    std::string errors;

    // Trace lines whose "ev" equals `ev`.
    std::vector<const JsonObject*> Of(const std::string& ev) const {
        std::vector<const JsonObject*> out;
        for (const JsonObject& o : trace) {
            auto it = o.find("ev");
            if (it != o.end() && std::get<std::string>(it->second) == ev) out.push_back(&o);
        }
        return out;
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const JsonObject& o : trace) out.push_back(std::get<std::string>(o.at("ev")));
        return out;
    }
    const JsonObject& Summary() const { return *Of("summary").back(); }
};

inline double Num(const JsonObject& o, const std::string& key) { return std::get<double>(o.at(key)); }
inline bool Flag(const JsonObject& o, const std::string& key) { return std::get<bool>(o.at(key)); }

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder per test under the system's temporary directory.
inline fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("vantrel-e2e-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The shell command that runs the runner with `args` (shell words; a redirection such as
// "<file" may be among them), its trace and standard error in `dir`. `prefix` goes before
// the program (another user's identity, a time limit).
inline std::string HeadlessCommand(const std::string& args, const fs::path& dir, const std::string& prefix = "") {
    fs::path trace = dir / "trace.jsonl", err = dir / "stderr.txt";
    return prefix + std::string(VANTREL_BINARY) + " --headless " + args + " --trace '" + trace.string() + "' 2>'" +
           err.string() + "' >/dev/null";
}

// What a finished run left in `dir`, with its exit status as std::system or waitpid gave it.
inline Run ReadRun(int rawStatus, const fs::path& dir) {
    Run r;
    r.status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
    r.errors = ReadFile(dir / "stderr.txt");
    r.traceText = ReadFile(dir / "trace.jsonl");
    std::istringstream lines(r.traceText);
    for (std::string line; std::getline(lines, line);) {
        std::string why;
        if (auto o = Vantrel::app::ParseFlatObject(line, &why)) r.trace.push_back(std::move(*o));
    }
    return r;
}

// Runs the runner with `args` (see HeadlessCommand). With `timeoutSeconds`, a run that takes
// longer is killed and reported with status 124.
inline Run Headless(const std::string& args, const fs::path& dir, int timeoutSeconds = 0, const std::string& prefix = "") {
    const std::string guard = timeoutSeconds > 0 ? "timeout -k 5 " + std::to_string(timeoutSeconds) + " " : "";
    return ReadRun(std::system(HeadlessCommand(args, dir, guard + prefix).c_str()), dir);
}

// A run in the background, for a test that acts while it plays (another copy of the game).
// Finish waits for it (at most two minutes) and reads what it left.
struct Background {
    pid_t pid = -1;
    fs::path dir;
    Background(const std::string& args, const fs::path& where) : dir(where) {
        const std::string cmd = HeadlessCommand(args, dir, "exec timeout -k 5 120 ");
        pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    Run Finish() {
        int raw = -1;
        ::waitpid(pid, &raw, 0);
        return ReadRun(raw, dir);
    }
};

// A test's own folder with a preferences file in it, and runs of the runner that use both.
// A folder of its own for one run or a few; removed afterwards unless the test failed, so
// that a failure can still be looked into.
struct Sandbox {
    fs::path dir, prefs;
    explicit Sandbox(const std::string& name) : dir(TempDir(name)), prefs(dir / "prefs.json") {}
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    ~Sandbox() {
        std::error_code ignored;
        if (!::testing::Test::HasFailure()) fs::remove_all(dir, ignored);
    }
    Run Play(const std::string& args, int timeoutSeconds = 0) const {
        return Headless("--prefs '" + prefs.string() + "' " + args, dir, timeoutSeconds);
    }
};

}  // namespace e2e
