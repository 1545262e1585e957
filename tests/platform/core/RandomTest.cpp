/*
 * Checks the generator for repeatability, for the bounds of its int and float ranges, and for an
 * even spread. Each generator gets a fixed seed, so the statistical checks see the same draws on
 * every run and do not fail now and then by chance.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

using vt::Random;

TEST(RandomTest, SameSeedSameSequenceAndReseedRestarts) {
    Random a(42), b(42), c(43);
    std::vector<int> seqA, seqB, seqC;
    for (int i = 0; i < 200; ++i) {
        seqA.push_back(a.Range(0, 1000));
        seqB.push_back(b.Range(0, 1000));
        seqC.push_back(c.Range(0, 1000));
    }
    EXPECT_EQ(seqA, seqB);
    EXPECT_NE(seqA, seqC);

    // Seeding again must discard all state left by the 200 draws already made.
    a.Seed(42);
    std::vector<int> again;
    for (int i = 0; i < 200; ++i) again.push_back(a.Range(0, 1000));
    EXPECT_EQ(again, seqA);

    // Mixed int and float draws replay identically too.
    Random x(7), y(7);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(x.Range(-5.0f, 5.0f), y.Range(-5.0f, 5.0f));
        EXPECT_EQ(x.Range(0, 9), y.Range(0, 9));
    }
}

TEST(RandomTest, EverySeedGivesALiveStream) {
    // Seed 0 and all-ones are the classic ways to leave a xor-shift generator stuck.
    for (uint64_t seed : {uint64_t(0), ~uint64_t(0)}) {
        Random r(seed);
        std::set<uint64_t> values;
        for (int i = 0; i < 64; ++i) values.insert(r.Next());
        // 64 distinct values rule out a stream that is stuck or falls into a short cycle.
        EXPECT_EQ(values.size(), 64u) << seed;
        EXPECT_FALSE(values.contains(0)) << seed;
    }
}

TEST(RandomTest, IntRangeExcludesUpperBoundAndCoversEveryValue) {
    Random r(1);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(r.Range(3, 4), 3);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(-2, 5);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    // The set comparison demands all seven values, including both ends, -2 and 4.
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2, 3, 4}));

    // Extremes of the int range do not overflow.
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int.
        int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        int w = r.Range(INT_MAX - 1, INT_MAX);
        ASSERT_EQ(w, INT_MAX - 1);
    }
}

TEST(RandomTest, EmptyOrReversedIntRangeGivesMin) {
    Random r(5);
    // With no value to choose from, the first argument comes back, even when it is the larger: (9,
    // 2) gives 9.
    EXPECT_EQ(r.Range(4, 4), 4);
    EXPECT_EQ(r.Range(9, 2), 9);
    EXPECT_EQ(r.Range(-1, -8), -1);
}

TEST(RandomTest, IntRangeIsRoughlyUniform) {
    Random r(99);
    int counts[6] = {};
    const int n = 60000;
    for (int i = 0; i < n; ++i) ++counts[r.Range(0, 6)];
    for (int c : counts) {
        // Each face is expected 10000 times, so counts must lie between 9500 and 10500.
        EXPECT_GT(c, n / 6 * 0.95);
        EXPECT_LT(c, n / 6 * 1.05);
    }
}

TEST(RandomTest, FloatRangeStaysBetweenBoundsEitherWayRound) {
    Random r(3);
    struct Case {
        float a, b;
    } cases[] = {{0.0f, 1.0f}, {-3.5f, 2.25f}, {10.0f, -10.0f}, {1.0f, 1.0f}, {1e6f, 1e6f + 1.0f}};
    for (auto c : cases) {
        float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        double sum = 0;
        for (int i = 0; i < 5000; ++i) {
            float v = r.Range(c.a, c.b);
            ASSERT_GE(v, lo) << c.a << ".." << c.b;
            // Unlike the int range, the upper bound itself is allowed; near 1e6 floats are 0.0625
            // apart, so rounding can land on it.
            ASSERT_LE(v, hi) << c.a << ".." << c.b;
            sum += v;
        }
        // The mean must lie within 5% of the width from the middle, 0.45 to 0.55 for 0..1; the
        // 1e-6 keeps a tolerance when both bounds are equal.
        EXPECT_NEAR(sum / 5000, (double(lo) + hi) / 2, (hi - lo) * 0.05 + 1e-6);
    }
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, FloatRangeSpreadsOverTheWholeInterval) {
    // Both tenths at the ends are hit: the distribution is not squeezed inward.
    Random r(11);
    int low = 0, high = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = r.Range(0.0f, 1.0f);
        low += v < 0.1f;
        high += v > 0.9f;
    }
    // An even spread puts about 1000 of the 10000 draws in each end tenth.
    EXPECT_GT(low, 800);
    EXPECT_GT(high, 800);
}
