/*
 * Checks Base64 encoding and strict decoding against fixed pairs, including bytes that are not
 * text.
 */
#include "platform/core/Base64.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(Base64, KnownTextsBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes) << text;
    }
    // Rejected: missing or misplaced padding, a foreign character, and "Zh==", whose unused low
    // bits are not zero.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9v!A==", "=Zm9"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace vt
