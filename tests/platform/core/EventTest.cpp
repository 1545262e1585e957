// Events: a raise calls, in subscription order, exactly the listeners subscribed when it began.
#include "platform/core/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vt::Event;
using vt::Subscription;

TEST(EventTest, RaiseCallsListenersInSubscriptionOrderAndNothingWithoutListeners) {
    Event ev;
    ev.Raise();
    EXPECT_FALSE(ev.HasListeners());
    std::string order;
    ev.Subscribe([&] { order += 'a'; });
    Subscription b = ev.Subscribe([&] { order += 'b'; });
    ev.Subscribe([&] { order += 'c'; });
    ev.Raise();
    ev.Unsubscribe(b);
    ev.Unsubscribe(b);  // twice is harmless
    EXPECT_FALSE(b.Active());
    ev.Raise();
    EXPECT_EQ(order, "abcac");
}

// The snapshot rule: changes made during a dispatch take effect from the next one.
TEST(EventTest, ListenersAddedOrRemovedDuringADispatchCountFromTheNextOne) {
    Event ev;
    std::string order;
    Subscription second, self;
    ev.Subscribe([&] {
        order += '1';
        ev.Unsubscribe(second);  // not yet called in this dispatch: still called
        ev.Subscribe([&] { order += 'n'; });
    });
    second = ev.Subscribe([&] { order += '2'; });
    self = ev.Subscribe([&] {
        order += 's';
        ev.Unsubscribe(self);
    });
    ev.Subscribe([&] { order += '4'; });

    ev.Raise();
    EXPECT_EQ(order, "12s4");
    order.clear();
    ev.Raise();
    EXPECT_EQ(order, "14n") << "the removed ones are gone and the one added in the first dispatch is now called";
}

TEST(EventTest, ARaiseFromInsideAListenerDispatchesItsOwnSnapshot) {
    Event ev;
    std::string order;
    int depth = 0;
    ev.Subscribe([&] {
        order += 'a';
        if (depth++ == 0) ev.Raise();
    });
    ev.Subscribe([&] { order += 'b'; });
    ev.Raise();
    EXPECT_EQ(order, "aabb");
}

TEST(EventTest, AnOwnerBoundListenerDiesWithItsOwnerEvenMidDispatch) {
    Event ev;
    std::string order;
    auto first = std::make_unique<vt::Object>();
    auto second = std::make_unique<vt::Object>();
    ev.Subscribe(first.get(), [&] {
        order += 'f';
        second.reset();  // dies before its turn in this very dispatch
    });
    ev.Subscribe(second.get(), [&] { order += 's'; });
    ev.Subscribe(nullptr, [&] { order += 'x'; });  // no owner: lives as long as the event
    ev.Raise();
    EXPECT_EQ(order, "fx");
    first.reset();
    order.clear();
    ev.Raise();
    EXPECT_EQ(order, "x");
    ev.Clear();
    EXPECT_FALSE(ev.HasListeners());
}

// A button's click may close the screen that owns the button, and with it the event.
TEST(EventTest, AListenerMayDestroyTheEventEvenInANestedRaise) {
    auto ev = std::make_unique<Event>();
    std::string order;
    int depth = 0;
    ev->Subscribe([&] {
        order += 'a';
        if (depth++ == 0) ev->Raise();  // the outer raise is under way when the inner one ends it
        else ev.reset();
    });
    ev->Subscribe([&] { order += 'b'; });
    ev->Raise();
    EXPECT_EQ(order, "aa");
    EXPECT_EQ(ev, nullptr);
    // A raise after nested ones still sees every listener (the kept snapshot is reused safely).
    Event again;
    int calls = 0;
    again.Subscribe([&] {
        ++calls;
        if (calls == 1) again.Raise();
    });
    again.Subscribe([&] { ++calls; });
    again.Raise();
    again.Raise();
    EXPECT_EQ(calls, 4 + 2);
}

}  // namespace
