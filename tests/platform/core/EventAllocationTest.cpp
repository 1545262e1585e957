// An event reserved for the listeners a level brings takes nothing from the heap to hold them,
// to raise them, or to be reserved again for the next level after the scene's other listeners
// took blocks of the same size meanwhile. Counted by the shared allocation counter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The counting operator new is defined by the binary's other counted test.
#define VT_ALLOCATION_COUNTS_ONLY
#include "bench/AllocationCounter.h"
#include "platform/core/Event.h"
#include "platform/core/Pool.h"
#include "platform/scene/Object.h"

namespace {

using vt::kPooled;

unsigned long long Since(const bench::Allocs& before) { return (bench::Allocs::Now() - before).count; }

TEST(EventAllocationTest, AReservedLevelOfListenersSubscribesAndRaisesFromItsReserve) {
    if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
    // A few (the raise's snapshot on the stack), and more than that (a kept snapshot).
    for (int count : {3, 8, 9, 40}) {
        SCOPED_TRACE(count);
        std::vector<std::unique_ptr<vt::Object>> owners;
        for (int i = 0; i < count; ++i) owners.push_back(std::make_unique<vt::Object>());
        vt::Event event, other;
        int calls = 0;
        for (int level = 0; level < 3; ++level) {
            SCOPED_TRACE(level);
            event.Reserve(size_t(count));
            // The scene's other listeners (of another event) take blocks of the same size.
            std::vector<vt::Subscription> others;
            if (level == 0)
                for (int i = 0; i < count; ++i) others.push_back(other.Subscribe([] {}));
            std::vector<vt::Subscription> subs;
            subs.reserve(size_t(count));
            bench::Allocs before = bench::Allocs::Now();
            event.Reserve(size_t(count));  // the level generated again: nothing more to set aside
            EXPECT_EQ(Since(before), 0u) << "a reserve asked again for as many";
            if (level > 0) {
                before = bench::Allocs::Now();
                for (int i = 0; i < count; ++i) subs.push_back(event.Subscribe(owners[size_t(i)].get(), [&calls] { ++calls; }));
                EXPECT_EQ(Since(before), 0u) << "subscribing the level's listeners";
                const int was = calls;
                before = bench::Allocs::Now();
                event.Raise();
                event.Raise();
                EXPECT_EQ(Since(before), 0u) << "raising them";
                EXPECT_EQ(calls, was + 2 * count);
            }
            for (auto& s : subs) event.Unsubscribe(s);
            for (auto& s : others) other.Unsubscribe(s);
        }
    }
}

// A listener that comes to life in play (switched on for the first time) subscribes into the
// room claimed for it with the scene, however many others subscribed meanwhile.
TEST(EventAllocationTest, AClaimedListenerSubscribesLaterIntoItsRoomWhateverOthersTook) {
    if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
    for (int others : {0, 1, 2, 5, 16}) {
        SCOPED_TRACE(others);
        vt::Event event;
        vt::Object late, owner;
        event.Claim(1);
        std::vector<vt::Subscription> subs;
        subs.reserve(size_t(others) + 1);
        for (int i = 0; i < others; ++i) subs.push_back(event.Subscribe(&owner, [] {}));
        int calls = 0;
        const bench::Allocs before = bench::Allocs::Now();
        subs.push_back(event.SubscribeClaimed(&late, [&calls] { ++calls; }));
        event.Raise();
        EXPECT_EQ(Since(before), 0u);
        EXPECT_EQ(calls, 1);
    }
}

}  // namespace
