#include "platform/core/StandardStreams.h"

#include <gtest/gtest.h>

#include <cstdio>

// The streams stand in for std::cerr and std::cout in messages that other code writes with
// stdio: what each writes must reach its descriptor whole and in the order it was written.
TEST(StandardStreams, WriteThroughStdioInTheOrderWritten) {
    testing::internal::CaptureStderr();
    vt::StandardError() << "one " << 2;
    std::fprintf(stderr, " three");
    vt::StandardError() << ' ' << 4.5 << '\n';
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one 2 three 4.5\n");

    testing::internal::CaptureStdout();
    vt::StandardOutput() << "{\"a\":" << 1;
    std::printf(",\"b\":2");
    vt::StandardOutput() << "}\n";
    vt::StandardOutput().flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "{\"a\":1,\"b\":2}\n");
}
