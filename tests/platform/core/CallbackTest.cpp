// Callbacks: small callables are kept in place, large ones on the heap; either way a callback
// calls what it was given, moves it along, and destroys it exactly once.
#include "platform/core/Callback.h"
#include "platform/core/Function.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "platform/scene/Object.h"

namespace {

using vt::Callback;

TEST(CallbackTest, CallsMovesAndDestroysSmallAndLargeCallablesOnce) {
    auto token = std::make_shared<int>(0);
    vt::Object object;
    vt::Ref<vt::Object> ref(&object);
    std::array<char, 200> big{};
    big[199] = 7;
    int calls = 0;
    // One callable held in place (a Ref and a shared pointer: beyond std::function's own room),
    // one too large for that.
    Callback small([token, ref, &calls] { calls += ref ? 1 : 100; });
    Callback large([token, big, &calls] { calls += big[199]; });
    EXPECT_EQ(token.use_count(), 3);
    small();
    large();
    EXPECT_EQ(calls, 8);

    Callback movedSmall = std::move(small), movedLarge;
    movedLarge = std::move(large);
    EXPECT_FALSE(small);  // NOLINT: a moved-from callback is empty
    EXPECT_FALSE(large);  // NOLINT
    movedSmall();
    movedLarge();
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(token.use_count(), 3);

    movedSmall = nullptr;
    EXPECT_EQ(token.use_count(), 2);
    movedLarge = Callback([] {});
    EXPECT_EQ(token.use_count(), 1);
}

TEST(CallbackTest, AnEmptyFunctionOrPointerMakesAnEmptyCallback) {
    EXPECT_FALSE(Callback());
    EXPECT_FALSE(Callback(nullptr));
    EXPECT_FALSE(Callback(vt::Function<void()>()));
    void (*none)() = nullptr;
    EXPECT_FALSE(Callback(none));
    int calls = 0;
    Callback wrapped(vt::Function<void()>([&] { ++calls; }));
    ASSERT_TRUE(wrapped);
    wrapped();
    EXPECT_EQ(calls, 1);
}

}  // namespace
