/*
 * Writes C++ stream output through C's stdio: a stream buffer with no storage of its own passes
 * characters and blocks to a FILE, and each accessor keeps one such buffer and its stream for the
 * whole process.
 */
#include "platform/core/StandardStreams.h"

#include <cstdio>
#include <streambuf>

namespace vt {

namespace {

// Every character goes straight to the C stream, which does the buffering (or none).
class FileBuffer final : public std::streambuf {
public:
    explicit FileBuffer(std::FILE* file) : file_(file) {}

protected:
    int_type overflow(int_type c) override {
        // An eof argument carries no character, so nothing is written, yet the result must differ
        // from eof to count as success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(traits_type::to_char_type(c), file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return std::streamsize(std::fwrite(s, 1, size_t(n), file_));
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

private:
    std::FILE* file_;
};

}  // namespace

std::ostream& StandardError() {
    // Declared before the stream so that it is destroyed after it.
    static FileBuffer buffer(stderr);
    static std::ostream stream(&buffer);
    return stream;
}

std::ostream& StandardOutput() {
    static FileBuffer buffer(stdout);
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace vt
