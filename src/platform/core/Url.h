// Percent-encoding of text for links and share messages, and the scheme of an address.
#pragma once
#include <string>
#include <string_view>

namespace vt {

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') becomes %XX with
// upper-case hex digits, as RFC 3986 asks; multi-byte characters are encoded byte by byte.
std::string PercentEncode(std::string_view text);
// The reverse: every %XX becomes its byte; a '%' without two hex digits after it stays as it is.
std::string PercentDecode(std::string_view text);

// The scheme of an address ("https" of "https://..."), lower case; empty when it has none
// (RFC 3986: a letter, then letters, digits, '+', '-' or '.', before the first ':').
std::string UrlScheme(std::string_view url);

}  // namespace vt
