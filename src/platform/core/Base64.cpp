/*
 * Turns bytes into padded base64 text and back. Encoding packs three bytes into a 24-bit number
 * and writes it as four 6-bit indexes; decoding rebuilds that number through Sextet and refuses
 * text the encoder could not have produced.
 */
#include "platform/core/Base64.h"

#include <cstdint>

namespace vt {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' as well, which is how padding in a wrong place gets rejected.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts keep bytes of 0x80 and up from sign-extending over their neighbours.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        // One byte left, 0x4D: v is 0x4D0000, the indexes are 19 and 16, and the text is "TQ==".
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (left == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // A '=' in third place needs another after it, so "TQ=A" fails here.
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padded places add zero bits, so v is 24 bits wide in every group.
            const int s = k >= 4 - pad ? 0 : Sextet(text[i + size_t(k)]);
            if (s < 0) return std::nullopt;
            v = v << 6 | uint32_t(s);
        }
        out += char((v >> 16) & 255);
        if (pad < 2) out += char((v >> 8) & 255);
        if (pad < 1) out += char(v & 255);
        // Bits below the last byte must be zero, so that each text decodes one way.
        if ((pad == 1 && (v & 255)) || (pad == 2 && (v & 0xffff))) return std::nullopt;
    }
    return out;
}

}  // namespace vt
