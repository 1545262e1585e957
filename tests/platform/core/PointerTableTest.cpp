// The address table against a plain map: through growth, a reservation and long runs of inserts and erases
// in a small table (where probe runs collide and wrap around its end), every key still present
// is found with its value and every erased one is gone.
#include "platform/core/PointerTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

TEST(PointerTableTest, FindsWhatIsInAndNothingElseThroughInsertsErasesGrowthAndReserve) {
    std::vector<char> objects(600);
    for (std::size_t capacity : {2u, 8u, 64u}) {
        vt::PointerTable table(capacity);
        std::unordered_map<const void*, uint32_t> expected;
        std::mt19937 random{unsigned(capacity)};
        for (int step = 0; step < 20000; ++step) {
            const void* key = &objects[random() % objects.size()];
            if (expected.contains(key)) {
                ASSERT_TRUE(table.Erase(key));
                expected.erase(key);
            } else {
                const uint32_t value = uint32_t(random() % 1000);
                table.Insert(key, value);
                expected[key] = value;
            }
            ASSERT_EQ(table.Size(), expected.size());
            if (step == 5000) table.Reserve(500);  // a rehash with the table part full
            if (step % 97 == 0)
                for (const char& o : objects) {
                    auto it = expected.find(&o);
                    ASSERT_EQ(table.Find(&o), it == expected.end() ? vt::PointerTable::kNone : it->second)
                        << "capacity " << capacity << ", step " << step;
                }
        }
        EXPECT_FALSE(table.Erase(&objects[0] - 1)) << "a key never inserted";
    }
}

}  // namespace
