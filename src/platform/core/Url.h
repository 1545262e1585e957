// Percent-encoding of text for links and share messages.
#pragma once
#include <string>
#include <string_view>

namespace vt {

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') becomes %XX with
// upper-case hex digits, as RFC 3986 asks; multi-byte characters are encoded byte by byte.
std::string PercentEncode(std::string_view text);
// The reverse: every %XX becomes its byte; a '%' without two hex digits after it stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace vt
