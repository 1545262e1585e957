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
    auto fail = [&](const std::string& why = {}) -> std::optional<JsonObject> {
        if (!why.empty()) r.Fail(why);
        if (error) *error = r.Error();
        return std::nullopt;
    };
    r.SkipSpace();
    if (!r.Eat('{')) return fail("expected '{'");
    r.SkipSpace();
    if (!r.Eat('}')) {
        for (;;) {
            r.SkipSpace();
            const std::size_t keyAt = r.Pos();
            std::string key;
            if (!r.String(key)) return fail();
            r.SkipSpace();
            if (!r.Eat(':')) return fail("expected ':' after key");
            r.SkipSpace();
            JsonValue v;
            if (!Value(r, v)) return fail();
            if (obj.count(key)) {
                r.Fail("duplicate key " + vt::JsonQuote(key), keyAt);
                return fail();
            }
            obj.emplace(std::move(key), std::move(v));
            r.SkipSpace();
            if (r.Eat(',')) continue;
            if (r.Eat('}')) break;
            return fail("expected ',' or '}'");
        }
    }
    r.SkipSpace();
    if (!r.AtEnd()) return fail("trailing text after the object");
    return obj;
}

}  // namespace Vantrel::app
