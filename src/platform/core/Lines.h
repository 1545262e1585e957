// Somewhere to say things one whole line at a time (warnings, mostly), given without the
// line's end.
//
// A std::ostream would do on the desktop, but the browser build makes none: building one
// brings in the whole of the locale machinery (money, time and wide-character facets, some
// 60 KB of game.wasm) for lines that only ever go to the console.
#pragma once
#include <string_view>

namespace vt {

class LineSink {
public:
    virtual void Line(std::string_view line) = 0;

protected:
    ~LineSink() = default;
};

}  // namespace vt
