/*
 * Builds trace records as JSON members and passes them to one process-wide sink. A TraceLine opens
 * with its "ev" member, so Key can start each later member with a comma; the Add overloads return
 * the line for chaining. Trace forwards a finished line to g_sink and drops it when none is set.
 */
#include "platform/Trace.h"

#include <cmath>
#include <cstdio>

namespace vt {

namespace {
TraceSink g_sink;
}

std::string JsonEscape(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

TraceLine::TraceLine(std::string_view ev) { members_ = "\"ev\":" + JsonEscape(ev); }

void TraceLine::Key(std::string_view key) {
    members_ += ',';
    members_ += JsonEscape(key);
    members_ += ':';
}

TraceLine& TraceLine::Add(std::string_view key, int v) { Key(key); members_ += std::to_string(v); return *this; }
TraceLine& TraceLine::Add(std::string_view key, long long v) { Key(key); members_ += std::to_string(v); return *this; }
TraceLine& TraceLine::Add(std::string_view key, bool v) { Key(key); members_ += v ? "true" : "false"; return *this; }
TraceLine& TraceLine::Add(std::string_view key, double v) {
    Key(key);
    // JSON has no infinity or NaN.
    if (!std::isfinite(v)) { members_ += "null"; return *this; }
    char buf[32];
    // Keeps six significant digits: 1234567 is written as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    members_ += buf;
    return *this;
}
TraceLine& TraceLine::Add(std::string_view key, std::string_view v) { Key(key); members_ += JsonEscape(v); return *this; }

// An empty sink turns tracing off.
void SetTraceSink(TraceSink sink) { g_sink = std::move(sink); }
bool Tracing() { return bool(g_sink); }
void Trace(const TraceLine& line) {
    if (g_sink) g_sink(line);
}

}  // namespace vt
