// The few pieces of cryptography and encoding the score server needs: secrets from the
// operating system, their hashes for storing, and the base64 a replay travels in.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::app::scores {

// `bytes` random bytes from the operating system's generator, as lower-case hex. Throws
// std::runtime_error when the system has none to give (nothing weaker is put in its place).
std::string RandomHex(size_t bytes);
// SHA-256 of `data` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);
// Standard base64 (RFC 4648, '+' and '/', padding optional); nullopt for anything else.
std::optional<std::string> Base64Decode(std::string_view text);
std::string Base64Encode(std::string_view bytes);

}  // namespace Vantrel::app::scores
