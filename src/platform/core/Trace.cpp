#include "platform/core/Trace.h"

#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "platform/core/Json.h"

namespace vt {

namespace {
TraceSink g_sink;

// Buffers of finished lines, kept for the next ones (a line in flight rarely has more than two
// others open while it is built).
constexpr size_t kSpareBuffers = 8;
std::vector<std::string>& SpareBuffers() {
    thread_local std::vector<std::string> spare = [] {
        std::vector<std::string> v;
        v.reserve(kSpareBuffers);
        return v;
    }();
    return spare;
}
}  // namespace

std::string_view TraceEventName(std::string_view members) {
    constexpr std::string_view kPrefix = "\"ev\":\"";
    if (members.substr(0, kPrefix.size()) != kPrefix) return {};
    members.remove_prefix(kPrefix.size());
    return members.substr(0, members.find('"'));
}

TraceLine::TraceLine(std::string_view ev) {
    auto& spare = SpareBuffers();
    if (!spare.empty()) {
        members_ = std::move(spare.back());
        spare.pop_back();
        members_.clear();
    }
    members_ += "\"ev\":";
    AppendJsonString(members_, ev);
}

TraceLine::~TraceLine() {
    auto& spare = SpareBuffers();
    if (spare.size() < kSpareBuffers && members_.capacity() > 0) spare.push_back(std::move(members_));
}

void TraceLine::Key(std::string_view key) {
    members_ += ',';
    AppendJsonString(members_, key);
    members_ += ':';
}

TraceLine& TraceLine::Add(std::string_view key, int v) { return Add(key, (long long)v); }
TraceLine& TraceLine::Add(std::string_view key, long long v) {
    Key(key);
    char buf[24];
    members_.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    return *this;
}
TraceLine& TraceLine::Add(std::string_view key, bool v) { Key(key); members_ += v ? "true" : "false"; return *this; }
TraceLine& TraceLine::Add(std::string_view key, double v) {
    Key(key);
    if (!std::isfinite(v)) { members_ += "null"; return *this; }
    char buf[32];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // The same digits as "%.6g" (to_chars with a precision is printf's conversion), without
    // printf's format parsing and locale: a perfect burst traces a few dozen numbers a frame.
    members_.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr - buf));
#else
    std::snprintf(buf, sizeof buf, "%.6g", v);
    members_ += buf;
#endif
    return *this;
}
TraceLine& TraceLine::Add(std::string_view key, std::string_view v) { Key(key); AppendJsonString(members_, v); return *this; }

namespace {

// The open writer's state lives here, where a signal handler may reach it: the buffer is only
// ever read up to `g_used`, which is raised after a whole line has been copied in.
int g_fd = -1;
char g_buffer[TraceFile::kBufferBytes];
volatile std::sig_atomic_t g_used = 0;
std::atomic<bool> g_open{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void WriteAll(const char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(g_fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return;  // a full disk or a closed pipe: the trace is lost, the game goes on
        }
        p += k;
        n -= size_t(k);
    }
}

void FlushBuffer() {
    const size_t used = size_t(g_used);
    g_used = 0;
    if (used > 0) WriteAll(g_buffer, used);
}

void OnFatalSignal(int sig) {
    const int saved = errno;
    FlushBuffer();
    // Whoever handled the signal before us (the default, or a sanitizer's report) goes on.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    errno = saved;
    raise(sig);
}

}  // namespace

TraceFile::TraceFile(int fd) {
    if (g_open.exchange(true)) throw std::logic_error("a trace file is already open");
    g_fd = fd;
    g_used = 0;
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &sa, &g_previous[i]);
}

TraceFile::~TraceFile() {
    Flush();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_fd = -1;
    g_open = false;
}

void TraceFile::Line(std::initializer_list<std::string_view> parts) {
    size_t n = 1;
    for (std::string_view p : parts) n += p.size();
    if (size_t(g_used) + n > kBufferBytes) FlushBuffer();
    if (n > kBufferBytes) {  // a line longer than the buffer goes out on its own
        for (std::string_view p : parts) WriteAll(p.data(), p.size());
        WriteAll("\n", 1);
        return;
    }
    char* at = g_buffer + g_used;
    for (std::string_view p : parts) {
        std::memcpy(at, p.data(), p.size());
        at += p.size();
    }
    *at++ = '\n';
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the line is in before it counts
    g_used = std::sig_atomic_t(at - g_buffer);
}

void TraceFile::Flush() { FlushBuffer(); }

void SetTraceSink(TraceSink sink) { g_sink = std::move(sink); }
bool Tracing() { return bool(g_sink); }
void Trace(const TraceLine& line) {
    if (g_sink) g_sink(line);
}

}  // namespace vt
