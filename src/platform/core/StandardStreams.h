// Standard error and standard output as streams, made at their first use.
//
// std::cerr and std::cout cost every program that merely names them the standard streams'
// start-up and, with it, the whole of the locale machinery (money, time and wide-character
// facets); in the browser build that is some 20 KB of download for streams it never writes.
// These write through C's stdio (in step with std::cout and std::cerr, and caught by anything
// that catches file descriptors 1 and 2), and are only built in a program that calls them.
#pragma once
#include <ostream>
#include <string_view>

#include "platform/core/Lines.h"

namespace vt {

std::ostream& StandardError();   // unbuffered, as std::cerr
std::ostream& StandardOutput();  // buffered by stdio; flush() flushes stdout

// Lines onto a stream, each ended and flushed at once.
class StreamLines final : public LineSink {
public:
    explicit StreamLines(std::ostream& out) : out_(out) {}
    void Line(std::string_view line) override { out_ << line << '\n' << std::flush; }

private:
    std::ostream& out_;
};

}  // namespace vt
