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
