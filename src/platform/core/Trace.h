// The headless trace: one JSON object per line. Game code describes what happened with a
// TraceLine; the world's sink (set by the headless runner) stamps and writes it. Without a
// sink, tracing costs one branch.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Function.h"

namespace vt {

class TraceLine {
public:
    explicit TraceLine(std::string_view ev);
    // A line's text is built in a buffer handed back for the next line when it goes, so that
    // tracing in steady play does not allocate.
    ~TraceLine();
    TraceLine(const TraceLine&) = default;
    TraceLine& operator=(const TraceLine&) = default;
    TraceLine& Add(std::string_view key, int value);
    TraceLine& Add(std::string_view key, long long value);
    TraceLine& Add(std::string_view key, bool value);
    TraceLine& Add(std::string_view key, double value);
    TraceLine& Add(std::string_view key, std::string_view value);
    TraceLine& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
    // The members without braces: "ev":"...","key":value,...
    const std::string& Members() const { return members_; }

private:
    void Key(std::string_view key);
    std::string members_;
};

// The event name of a line's members ("ev":"<name>",...); empty when they do not start with one.
std::string_view TraceEventName(std::string_view members);

// Where trace lines go; empty when nobody traces.
using TraceSink = vt::Function<void(const TraceLine&)>;
void SetTraceSink(TraceSink sink);
bool Tracing();
void Trace(const TraceLine& line);
inline void Trace(std::string_view ev) {
    if (Tracing()) Trace(TraceLine(ev));
}

// Writes whole lines to a file descriptor through a buffer: one write() per buffer-full
// instead of one per line. Lines enter the buffer whole, so whatever reaches the file always
// ends at a line's end, and a fatal signal (a crash, a kill by SIGTERM or SIGINT) writes out
// what is buffered before the process goes. One writer at a time may be open in a process.
class TraceFile {
public:
    explicit TraceFile(int fd);
    ~TraceFile();  // flushes
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    // Appends `parts`, then a newline, as one line.
    void Line(std::initializer_list<std::string_view> parts);
    void Flush();

    static constexpr size_t kBufferBytes = 64 * 1024;
};

}  // namespace vt
