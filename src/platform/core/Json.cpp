/*
 * Turns text into escaped JSON string literals, and walks JSON text with a cursor that checks the
 * grammar as it goes. The writing side decides per byte between copying and escaping, and the size
 * count follows the same split, so the two must change together. On the reading side the methods
 * share one position and one error: each moves the position past what it accepts, and a failure
 * passes up as a plain false while the first message stays. Skipping a value recurses through
 * arrays directly and through objects by way of the callback given to Object.
 */
#include "platform/core/Json.h"

#include <array>

namespace vt {

void AppendJsonString(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // Runs of plain characters go in whole: the trace's keys and names never need escaping.
    // One look-up a character tells them.
    static constexpr auto kPlain = [] {
        // Indexed by the unsigned byte, so bytes from 0x80 up count as plain and UTF-8 sequences
        // are copied through unchanged.
        std::array<bool, 256> t{};
        for (int u = 0x20; u < 256; ++u) t[size_t(u)] = u != 0x7F && u != '"' && u != '\\';
        return t;
    }();
    size_t from = 0;
    while (from < text.size()) {
        size_t to = from;
        while (to < text.size() && kPlain[static_cast<unsigned char>(text[to])]) ++to;
        out.append(text.data() + from, to - from);
        // The run reached the end of the text, so there is no byte at `to` left to escape.
        if (to == text.size()) break;
        from = to + 1;
        const char c = text[to];
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:  // the other control characters
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
        }
    }
    out += '"';
}

std::size_t JsonStringSize(std::string_view text) {
    std::size_t n = 2;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t': n += 2; break;
            default: n += (u < 0x20 || u == 0x7F) ? 6 : 1;
        }
    }
    return n;
}

std::string JsonQuote(std::string_view text) {
    std::string out;
    // Exact when nothing needs escaping; otherwise the string grows as escapes are appended.
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

}  // namespace vt

namespace vt {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `at`, or -1.
int Hex4(std::string_view s, std::size_t at) {
    if (s.size() < at + 4) return -1;
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int d = HexDigit(s[at + i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9.
// Surrogates must be replaced before the call, because no range here turns them away.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// An unpaired surrogate cannot be written as UTF-8; it stands for "a character was here".
constexpr unsigned kReplacement = 0xFFFD;

}  // namespace

void JsonReader::SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
        ++pos_;
}

bool JsonReader::Eat(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

// Later calls leave the first message alone, so an outer method may fail again without hiding the
// cause. The constant false lets callers fail and return in one statement.
bool JsonReader::Fail(const std::string& what, std::size_t at) {
    if (error_.empty()) {
        if (at == std::string_view::npos) at = pos_;
        error_ = at >= s_.size() ? what + " at end of text" : what + " at byte " + std::to_string(at);
    }
    return false;
}

// Appends as it decodes and never clears `out`, so after a failure `out` still holds the part
// decoded before it.
bool JsonReader::String(std::string& out) {
    if (!Eat('"')) return Fail("expected a string");
    for (;;) {
        if (pos_ >= s_.size()) return Fail("unterminated string");
        const char c = s_[pos_++];
        if (c == '"') return true;
        // The cursor has already passed the byte, hence the step back to name it.
        if (static_cast<unsigned char>(c) < 0x20) return Fail("raw control character in string", pos_ - 1);
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= s_.size()) return Fail("unterminated string");
        switch (s_[pos_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (s_.size() - pos_ < 4) return Fail("truncated \\u escape");
                const int v = Hex4(s_, pos_);
                if (v < 0) return Fail("bad \\u escape");
                pos_ += 4;
                auto cp = unsigned(v);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A pair only when a low surrogate escape follows at once; otherwise the
                    // next escape is read on its own.
                    const int low = s_.substr(pos_, 2) == "\\u" ? Hex4(s_, pos_ + 2) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        pos_ += 6;
                        // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (unsigned(low) - 0xDC00);
                    } else {
                        cp = kReplacement;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = kReplacement;
                }
                AppendUtf8(out, cp);
                break;
            }
            default: return Fail("unknown escape", pos_ - 2);
        }
    }
}

// Grammar errors after the sign name the number's start rather than the byte that broke it.
// `written` is set only on success, and what follows the number is left for the caller to check.
bool JsonReader::Number(std::string_view& written) {
    const std::size_t start = pos_;
    auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > from;
    };
    Eat('-');
    const std::size_t first = pos_;
    if (!digits()) return Fail("expected digits", start);
    // A zero may only stand alone before the point or exponent: 0.5 and -0 pass, 01 and -012 do
    // not.
    if (s_[first] == '0' && pos_ - first > 1) return Fail("leading zero", start);
    if (Eat('.') && !digits()) return Fail("expected digits after '.'", start);
    if (Eat('e') || Eat('E')) {
        if (!Eat('+')) Eat('-');
        if (!digits()) return Fail("expected digits in the exponent", start);
    }
    written = s_.substr(start, pos_ - start);
    return true;
}

bool JsonReader::Literal(std::string_view word) {
    // Compares only the word's own length, so text running on after it, as in "trueish", is left
    // for the caller's next step to reject.
    if (s_.substr(pos_, word.size()) != word) return Fail("not JSON");
    pos_ += word.size();
    return true;
}

bool JsonReader::Skip(int maxDepth) { return SkipAt(0, maxDepth); }

// The first byte picks the kind of value, so the cursor must already be past any white space.
// Strings and numbers go through the same methods callers use, which holds skipped values to the
// same grammar.
bool JsonReader::SkipAt(int depth, int maxDepth) {
    if (pos_ >= s_.size()) return Fail("expected a value");
    const char c = s_[pos_];
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    if (c == '"') {
        std::string ignored;
        return String(ignored);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        std::string_view ignored;
        return Number(ignored);
    }
    if (c != '[' && c != '{') return Fail("expected a value");
    // Bounds the recursion, and so the stack used. With `maxDepth` 1, [1] passes and [[1]] fails
    // at the inner bracket; with 0 only scalars pass.
    if (depth >= maxDepth) return Fail("nested too deep");
    // The brace is not consumed here, because Object expects to eat it itself.
    if (c == '{') return Object([&](std::string&&) { return SkipAt(depth + 1, maxDepth); });
    ++pos_;
    SkipSpace();
    if (Eat(']')) return true;
    for (;;) {
        SkipSpace();
        if (!SkipAt(depth + 1, maxDepth)) return false;
        SkipSpace();
        // After a comma the loop must find another value, so a trailing comma as in [1,] fails on
        // the bracket.
        if (Eat(',')) continue;
        if (Eat(']')) return true;
        return Fail("expected ',' or ']'");
    }
}

}  // namespace vt
