// JSON string literals, written one way for everything the engine writes as JSON: trace
// lines, service records and the preferences file. Quotes and backslashes are escaped,
// control characters and DEL become escapes; every other byte (UTF-8 or not) is kept as it is.
#pragma once
#include <string>
#include <string_view>

namespace vt {

// Appends `text` to `out` as a string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);
// How many bytes AppendJsonString appends for `text`, quotes included.
std::size_t JsonStringSize(std::string_view text);
// The same, as a new string.
std::string JsonQuote(std::string_view text);

}  // namespace vt

namespace vt {

// A cursor over JSON text for callers that read it piece by piece, each with its own rules
// for which values it keeps. White space is JSON's four characters only. Strings decode to
// UTF-8: an escaped surrogate pair becomes its one character, and a surrogate with no
// partner becomes U+FFFD. The first failure is kept, naming the byte where it happened.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    void SkipSpace();
    // Takes `c` when it is next; reads nothing otherwise.
    bool Eat(char c);
    // The next byte, or '\0' at the end.
    char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    bool AtEnd() const { return pos_ >= s_.size(); }
    std::size_t Pos() const { return pos_; }
    void SetPos(std::size_t pos) { pos_ = pos; }
    std::string_view Text() const { return s_; }

    // A string literal, decoded and appended to `out`.
    bool String(std::string& out);
    // A number as JSON's grammar has it; `written` is its text. Kept as text so that each
    // caller decides what range and kind of number it takes.
    bool Number(std::string_view& written);
    // Exactly `word` (true, false, null).
    bool Literal(std::string_view word);
    // Any value, checked and passed over; arrays and objects no deeper than `maxDepth`.
    bool Skip(int maxDepth);
    // An object, space around it included. For each member, `member(key)` is called at the
    // first byte of its value, reads it and returns whether to go on (false after a Fail).
    template <class Member>
    bool Object(Member&& member);

    // Records the first failure ("what at byte N" or "what at end of text") and returns false.
    bool Fail(const std::string& what, std::size_t at = std::string_view::npos);
    // The first failure, or empty.
    const std::string& Error() const { return error_; }

private:
    bool SkipAt(int depth, int maxDepth);

    std::string_view s_;
    std::size_t pos_ = 0;
    std::string error_;
};

template <class Member>
bool JsonReader::Object(Member&& member) {
    SkipSpace();
    if (!Eat('{')) return Fail("expected '{'");
    SkipSpace();
    if (Eat('}')) return true;
    for (;;) {
        SkipSpace();
        std::string key;
        if (!String(key)) return false;
        SkipSpace();
        if (!Eat(':')) return Fail("expected ':' after key");
        SkipSpace();
        if (!member(std::move(key))) return false;
        SkipSpace();
        if (Eat(',')) continue;
        if (Eat('}')) return true;
        return Fail("expected ',' or '}'");
    }
}

}  // namespace vt
