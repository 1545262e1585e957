// The headless trace: one JSON object per line. Game code describes what happened with a
// TraceLine; the world's sink (set by the headless runner) stamps and writes it. Without a
// sink, tracing costs one branch.
#pragma once
#include <functional>
#include <string>
#include <string_view>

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

// Where trace lines go; empty when nobody traces.
using TraceSink = std::function<void(const TraceLine&)>;
void SetTraceSink(TraceSink sink);
bool Tracing();
void Trace(const TraceLine& line);
inline void Trace(std::string_view ev) {
    if (Tracing()) Trace(TraceLine(ev));
}

}  // namespace vt
