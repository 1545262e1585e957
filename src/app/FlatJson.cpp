/*
 * Turns one line of text into a map of plain values, reading everything through a single reader
 * that also holds the first failure. Nested objects, arrays and null are refused, and no partly
 * filled map is returned.
 */
#include "app/FlatJson.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/Json.h"

namespace Vantrel::app {

namespace {

bool Value(vt::JsonReader& r, JsonValue& out) {
    const char c = r.Peek();
    if (c == '"') {
        std::string str;
        if (!r.String(str)) return false;
        out = std::move(str);
        return true;
    }
    if (c == 't' || c == 'f') {
        if (!r.Literal(c == 't' ? "true" : "false")) return false;
        out = c == 't';
        return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        const std::size_t start = r.Pos();
        std::string_view written;
        if (!r.Number(written)) return false;
        const double v = std::strtod(std::string(written).c_str(), nullptr);
        // A text such as 1e999 has the form of a number, but strtod turns it into infinity. The
        // position saved before reading points the error at the number's first character.
        if (!std::isfinite(v)) return r.Fail("number '" + std::string(written) + "' is out of range", start);
        out = v;
        return true;
    }
    return r.Fail("unsupported value (only strings, numbers and booleans)");
}

}  // namespace

std::optional<JsonObject> ParseFlatObject(std::string_view text, std::string* error) {
    vt::JsonReader r(text);
    JsonObject obj;
    // Without a reason it passes on what the reader recorded; `error` may be null.
    auto fail = [&](const std::string& why = {}) -> std::optional<JsonObject> {
        if (!why.empty()) r.Fail(why);
        if (error) *error = r.Error();
        return std::nullopt;
    };
    const bool read = r.Object([&](std::string&& key) {
        if (obj.count(key)) return r.Fail("duplicate key " + vt::JsonQuote(key));
        JsonValue v;
        if (!Value(r, v)) return false;
        obj.emplace(std::move(key), std::move(v));
        return true;
    });
    if (!read) return fail();
    r.SkipSpace();
    if (!r.AtEnd()) return fail("trailing text after the object");
    return obj;
}

}  // namespace Vantrel::app
