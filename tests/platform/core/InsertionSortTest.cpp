// The short-list sort orders like std::stable_sort: equal keys keep their order.
#include "platform/core/InsertionSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sorts each list twice, by rising and by falling key, and compares the result with the standard
// library's. The letter beside each key takes no part in the ordering but does count in the final
// comparison, so swapping two equal keys fails the test.
TEST(InsertionSortTest, OrdersAsAStableSortDoes) {
    using Item = std::pair<int, std::string>;  // the key, and where it came from
    // In the sixth list the keys 2 1 2 1 2 must come out as b d a c e upwards and a c e b d
    // downwards.
    const std::vector<std::vector<Item>> cases = {
        {},
        {{1, "a"}},
        {{2, "a"}, {1, "b"}},
        {{1, "a"}, {2, "b"}, {3, "c"}},
        {{3, "a"}, {2, "b"}, {1, "c"}},
        {{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {2, "e"}},
        {{5, "a"}, {5, "b"}, {5, "c"}},
        {{0, "a"}, {9, "b"}, {-4, "c"}, {9, "d"}, {3, "e"}, {-4, "f"}, {0, "g"}, {7, "h"}},
    };
    // Strict comparison matters: with <= equal keys would each claim to precede the other.
    const auto byKey = [](const Item& x, const Item& y) { return x.first < y.first; };
    const auto byKeyDown = [](const Item& x, const Item& y) { return x.first > y.first; };
    for (const auto& input : cases) {
        for (int down = 0; down < 2; ++down) {
            std::vector<Item> expected = input, got = input;
            if (down) {
                std::stable_sort(expected.begin(), expected.end(), byKeyDown);
                vt::InsertionSort(got.begin(), got.end(), byKeyDown);
            } else {
                std::stable_sort(expected.begin(), expected.end(), byKey);
                vt::InsertionSort(got.begin(), got.end(), byKey);
            }
            EXPECT_EQ(got, expected) << input.size() << " items, " << (down ? "downwards" : "upwards");
        }
    }
}

}  // namespace
