#include "platform/core/Trace.h"

#include <cmath>
#include <cstdio>
#include <vector>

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

TraceLine& TraceLine::Add(std::string_view key, int v) { Key(key); members_ += std::to_string(v); return *this; }
TraceLine& TraceLine::Add(std::string_view key, long long v) { Key(key); members_ += std::to_string(v); return *this; }
TraceLine& TraceLine::Add(std::string_view key, bool v) { Key(key); members_ += v ? "true" : "false"; return *this; }
TraceLine& TraceLine::Add(std::string_view key, double v) {
    Key(key);
    if (!std::isfinite(v)) { members_ += "null"; return *this; }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    members_ += buf;
    return *this;
}
TraceLine& TraceLine::Add(std::string_view key, std::string_view v) { Key(key); AppendJsonString(members_, v); return *this; }

void SetTraceSink(TraceSink sink) { g_sink = std::move(sink); }
bool Tracing() { return bool(g_sink); }
void Trace(const TraceLine& line) {
    if (g_sink) g_sink(line);
}

}  // namespace vt
