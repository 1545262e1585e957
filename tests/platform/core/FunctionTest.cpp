// Functions: whatever was stored — plain bytes in place, a callable with its own copy and
// destruction in place, one too large for the room — is called, copied, moved and destroyed
// exactly as often as its copies say, and arguments and results pass through unchanged.
#include "platform/core/Function.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using vt::Function;

// Each of the three ways a callable is kept, holding a shared token (so its copies can be
// counted) unless it is plain bytes, and adding its own step to a running sum.
struct PlainBytes {
    int* sum;
    int step;
    int operator()(int x) const { return *sum += x * step; }
};
struct Counted {
    std::shared_ptr<int> token;
    int step;
    int operator()(int x) const { return *token += x * step; }
};
struct Large {
    std::shared_ptr<int> token;
    std::array<int, 16> steps{};
    int operator()(int x) const { return *token += x * steps[15]; }
};

template <class C>
struct Kept : testing::Test {};
using Kinds = testing::Types<PlainBytes, Counted, Large>;
TYPED_TEST_SUITE(Kept, Kinds);

TYPED_TEST(Kept, CallsCopiesMovesAndDestroysAsOften) {
    int plainSum = 0;
    auto token = std::make_shared<int>(0);
    TypeParam made{};
    if constexpr (std::is_same_v<TypeParam, PlainBytes>) made = {&plainSum, 3};
    else if constexpr (std::is_same_v<TypeParam, Counted>) made = {token, 3};
    else {
        made.token = token;
        made.steps[15] = 3;
    }
    const int* sum = std::is_same_v<TypeParam, PlainBytes> ? &plainSum : token.get();
    const long before = token.use_count();
    const long perCopy = std::is_same_v<TypeParam, PlainBytes> ? 0 : 1;  // plain bytes hold no token
    {
        Function<int(int)> f(made);
        EXPECT_EQ(f(2), 6);
        Function<int(int)> copy = f;
        EXPECT_EQ(copy(1), 9);
        Function<int(int)> moved = std::move(f);
        EXPECT_FALSE(f);  // NOLINT: moved from
        EXPECT_TRUE(f == nullptr);  // NOLINT
        EXPECT_EQ(moved(1), 12);
        EXPECT_EQ(token.use_count(), before + 2 * perCopy);
        copy = moved;  // over a held one
        copy = copy;   // NOLINT: onto itself
        moved = nullptr;
        EXPECT_FALSE(moved);
        EXPECT_EQ(copy(2), 18);
        copy.swap(moved);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved(0), 18);
        EXPECT_EQ(token.use_count(), before + perCopy);
    }
    EXPECT_EQ(token.use_count(), before);
    EXPECT_EQ(*sum, 18);
}

int Twice(int x) { return 2 * x; }

TEST(FunctionTest, EmptyFromNullsAndEmptyStandardFunctions) {
    int (*none)(int) = nullptr;
    const Function<int(int)> cases[] = {{}, nullptr, none, std::function<int(int)>()};
    for (const auto& f : cases) EXPECT_FALSE(f);
    Function<int(int)> fromPointer = &Twice, fromFunction = Twice, fromStandard = std::function<int(int)>(&Twice);
    EXPECT_EQ(fromPointer(4), 8);
    EXPECT_EQ(fromFunction(3), 6);
    EXPECT_EQ(fromStandard(5), 10);
}

TEST(FunctionTest, PassesArgumentsAndResultsThrough) {
    // A reference argument is the caller's own, a move-only argument arrives, a result converts,
    // a result the signature drops is dropped, and a member pointer is called on its object.
    Function<void(std::string&, char)> append = [](std::string& s, char c) { s += c; };
    std::string text = "ab";
    append(text, 'c');
    EXPECT_EQ(text, "abc");

    Function<int(std::unique_ptr<int>)> take = [](std::unique_ptr<int> p) { return *p; };
    EXPECT_EQ(take(std::make_unique<int>(7)), 7);

    Function<double(float)> widen = [](float x) { return x / 2; };
    EXPECT_EQ(widen(3.0f), 1.5);

    int calls = 0;
    Function<void()> dropping = [&calls] { return ++calls; };
    dropping();
    EXPECT_EQ(calls, 1);

    Function<std::size_t(const std::string&)> size = &std::string::size;
    EXPECT_EQ(size(text), 3u);

    // A mutable lambda keeps its state in the function that holds it, not in copies made later.
    Function<int()> counter = [n = 0]() mutable { return ++n; };
    counter();
    Function<int()> later = counter;
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(later(), 2);
}

TEST(FunctionTest, AssignsAnyCallableOverAHeldOne) {
    auto token = std::make_shared<int>(0);
    Function<int()> f = [token] { return 1; };
    f = [] { return 2; };
    EXPECT_EQ(token.use_count(), 1);  // the first one was destroyed
    EXPECT_EQ(f(), 2);
}

TEST(FunctionDeathTest, CallingAnEmptyOneEndsTheProgram) {
    Function<void()> empty;
    EXPECT_DEATH(empty(), "called while empty");
}

}  // namespace
