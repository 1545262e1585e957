/*
 * Encodes and decodes percent escapes byte by byte and picks the scheme off an address. The
 * functions share no state and report no errors: malformed escapes pass through as text, and an
 * address without a valid scheme gives an empty string.
 */
#include "platform/core/Url.h"

#include <cctype>

namespace vt {

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // Unsigned, because a negative char would make b >> 4 a negative index into kHex. The byte
        // 0xC3 gives "%C3".
        const unsigned char b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it is. Decoded
        // output is not scanned again: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string UrlScheme(std::string_view url) {
    size_t colon = url.find(':');
    // No slashes are needed after the colon, so "localhost:80" yields "localhost".
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    if (!std::isalpha((unsigned char)scheme[0])) return {};
    for (char& c : scheme) {
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.') return {};
        c = char(std::tolower((unsigned char)c));
    }
    return scheme;
}

}  // namespace vt
