/*
 * Checks the hashing, random-string and Base64 helpers against known values and round trips, and
 * the rate limiter against times passed in as seconds. No test sleeps or reads a clock, and
 * nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/scores/Crypto.h"
#include "app/scores/RateLimiter.h"

namespace Vantrel::app::scores {
namespace {

TEST(CryptoTest, Sha256MatchesTheStandardsVectors) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(CryptoTest, SecretsAreFreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string s = RandomHex(32);
        EXPECT_EQ(s.size(), 64u);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(CryptoTest, Base64RoundTripsAndRefusesWhatIsNotBase64) {
    // The explicit length of 10 keeps the leading zero byte, at which a plain C string would end.
    for (const std::string& s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                std::string("foob"), std::string("\0\xff\x80 binary", 10)})
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s);
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Decode("Zm9vYg"), "foob");  // padding may be left off
    // "Zh==" is refused for its spare bits: Z and h hold the byte of "f" plus 0001, where "Zg=="
    // leaves zeros.
    for (const char* bad : {"Zm9vYg=", "Z", "Zm9v!mFy", "Zm 9v", "Zh==", "Zm9vYmFy===", "====", "AAAAgarbage"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}

TEST(RateLimiterTest, AnAddressGetsItsBurstThenItsRateAndOthersAreUntouched) {
    RateLimiter limit(10, 5);
    int allowed = 0;
    for (int i = 0; i < 100; ++i) allowed += limit.Allow("a", 0.0);
    EXPECT_EQ(allowed, 5);
    EXPECT_TRUE(limit.Allow("b", 0.0));
    // Half a token has come back by now: 0.05 s at 10 a second.
    EXPECT_FALSE(limit.Allow("a", 0.05));
    EXPECT_TRUE(limit.Allow("a", 0.1 + 1e-9));  // one token a tenth of a second
    EXPECT_FALSE(limit.Allow("a", 0.1 + 1e-9));
    allowed = 0;
    // At 10 a second, 100 seconds would bring 1000 tokens without the cap of 5.
    for (int i = 0; i < 100; ++i) allowed += limit.Allow("a", 100.0);
    EXPECT_EQ(allowed, 5) << "a bucket fills to its burst, no more";
    // A rate of 0 turns the limit off, whatever the burst.
    RateLimiter none(0, 1);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(none.Allow("a", 0.0));
}

}  // namespace
}  // namespace Vantrel::app::scores
