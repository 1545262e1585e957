// One flat JSON object per line (the input scripts), read strictly: members are strings,
// numbers or booleans, each key once. Anything else is an error with a short reason and
// the byte where it was found. The text itself is read by the engine's JSON reader.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Vantrel::app {

using JsonValue = std::variant<double, bool, std::string>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

std::optional<JsonObject> ParseFlatObject(std::string_view text, std::string* error);

}  // namespace Vantrel::app
