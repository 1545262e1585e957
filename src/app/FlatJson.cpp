#include "app/FlatJson.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Vantrel::app {

namespace {

// JSON's number grammar exactly: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
// ("01", "5.", ".5", "+1", "1e" are not numbers).
bool JsonNumber(std::string_view n) {
    size_t i = 0;
    auto digits = [&] {
        size_t from = i;
        while (i < n.size() && n[i] >= '0' && n[i] <= '9') ++i;
        return i > from;
    };
    if (i < n.size() && n[i] == '-') ++i;
    if (i < n.size() && n[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n.size() && n[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n.size();
}

struct Reader {
    explicit Reader(std::string_view text) : s(text) {}

    std::string_view s;
    size_t i = 0;
    std::string err;

    void Space() {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
    }
    bool Fail(std::string why) {
        if (err.empty()) err = std::move(why);
        return false;
    }
    bool Expect(char c) {
        Space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return Fail(std::string("expected '") + c + "'");
    }
    bool String(std::string& out) {
        Space();
        if (i >= s.size() || s[i] != '"') return Fail("expected a string");
        ++i;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if ((unsigned char)c < 0x20) return Fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return Fail("unfinished escape");
            char e = s[i++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (i + 4 > s.size()) return Fail("bad \\u escape");
                    unsigned v = 0;
                    for (int k = 0; k < 4; ++k) {
                        char h = s[i++];
                        if (!std::isxdigit((unsigned char)h)) return Fail("bad \\u escape");
                        v = v * 16 + unsigned(std::isdigit((unsigned char)h) ? h - '0' : std::tolower(h) - 'a' + 10);
                    }
                    if (v < 0x80) out += char(v);
                    else if (v < 0x800) { out += char(0xC0 | (v >> 6)); out += char(0x80 | (v & 0x3F)); }
                    else { out += char(0xE0 | (v >> 12)); out += char(0x80 | ((v >> 6) & 0x3F)); out += char(0x80 | (v & 0x3F)); }
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        if (i >= s.size()) return Fail("unterminated string");
        ++i;
        return true;
    }
    bool Value(JsonValue& out) {
        Space();
        if (i >= s.size()) return Fail("expected a value");
        char c = s[i];
        if (c == '"') {
            std::string str;
            if (!String(str)) return false;
            out = std::move(str);
            return true;
        }
        if (s.substr(i, 4) == "true") { i += 4; out = true; return true; }
        if (s.substr(i, 5) == "false") { i += 5; out = false; return true; }
        if (c == '-' || std::isdigit((unsigned char)c)) {
            size_t start = i;
            while (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == '.' || s[i] == 'e' || s[i] == 'E' ||
                                    s[i] == '+' || s[i] == '-'))
                ++i;
            std::string num(s.substr(start, i - start));
            double v = 0;
            if (!JsonNumber(num) || !std::isfinite(v = std::strtod(num.c_str(), nullptr)))
                return Fail("bad number '" + num + "'");
            out = v;
            return true;
        }
        return Fail("unsupported value (only strings, numbers and booleans)");
    }
};

}  // namespace

std::optional<JsonObject> ParseFlatObject(std::string_view text, std::string* error) {
    Reader r(text);
    JsonObject obj;
    auto fail = [&]() -> std::optional<JsonObject> {
        if (error) *error = r.err.empty() ? "malformed object" : r.err;
        return std::nullopt;
    };
    if (!r.Expect('{')) return fail();
    r.Space();
    if (r.i < text.size() && text[r.i] == '}') {
        ++r.i;
    } else {
        for (;;) {
            std::string key;
            JsonValue v;
            if (!r.String(key) || !r.Expect(':') || !r.Value(v)) return fail();
            if (obj.count(key)) {
                r.Fail("duplicate key \"" + key + "\"");
                return fail();
            }
            obj.emplace(std::move(key), std::move(v));
            r.Space();
            if (r.i < text.size() && text[r.i] == ',') { ++r.i; continue; }
            if (!r.Expect('}')) return fail();
            break;
        }
    }
    r.Space();
    if (r.i != text.size()) {
        r.Fail("trailing text after the object");
        return fail();
    }
    return obj;
}

}  // namespace Vantrel::app
