// Base64 (RFC 4648, the standard alphabet with padding), for binary data inside JSON.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt {

std::string Base64Encode(std::string_view bytes);
// Nullopt for text that is not canonical padded base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vt
