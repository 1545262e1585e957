// The trace file: many lines leave in few writes, and whatever ends the process (a normal
// close, a crash, a kill) leaves every line written before it whole, in order, and none torn.
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string LineText(int i) { return "{\"t\":" + std::to_string(i) + ",\"ev\":\"x\",\"pad\":\"" + std::string(size_t(i % 97), 'p') + "\"}"; }

// Reads `fd` to its end; with `packets`, counts the datagrams (each one write() of the sender).
std::string ReadAll(int fd, int* packets = nullptr) {
    std::string all;
    static char buf[1 << 17];
    for (ssize_t k; (k = read(fd, buf, sizeof buf)) > 0;) {
        all.append(buf, size_t(k));
        if (packets) ++*packets;
    }
    return all;
}

TEST(TraceFileTest, ManyLinesLeaveInFewWritesAndArriveWholeInOrder) {
    // A sequenced-packet socket keeps each write() one packet, so the reader counts the writes.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    int sndbuf = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    const int lines = 3000;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(sv[1]);
        {
            vt::TraceFile out(sv[0]);
            for (int i = 0; i < lines; ++i) {
                const std::string text = LineText(i);
                out.Line({std::string_view(text).substr(0, 5), std::string_view(text).substr(5)});
            }
        }
        _exit(0);
    }
    close(sv[0]);
    int packets = 0;
    const std::string got = ReadAll(sv[1], &packets);
    close(sv[1]);
    int status = 0;
    waitpid(child, &status, 0);
    std::string want;
    for (int i = 0; i < lines; ++i) want += LineText(i) + "\n";
    EXPECT_TRUE(got == want) << got.size() << " of " << want.size() << " bytes arrived";
    EXPECT_LT(packets, lines / 20) << "written " << want.size() << " bytes in " << packets << " writes";
}

// Each way the process can end after `lines` lines: every one of them is in the file, whole.
TEST(TraceFileTest, AnEndingProcessLeavesEveryLineWrittenBeforeIt) {
    struct Case {
        const char* how;
        int signal;  // 0: a normal close
    } cases[] = {{"closed", 0}, {"crashed", SIGSEGV}, {"aborted", SIGABRT}, {"killed by SIGTERM", SIGTERM},
                 {"interrupted", SIGINT}};
    for (const Case& c : cases) {
        for (int lines : {1, 700, 2500}) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(fds[0]);
                vt::TraceFile out(fds[1]);
                for (int i = 0; i < lines; ++i) {
                    const std::string text = LineText(i);
                    out.Line({text});
                }
                if (c.signal) raise(c.signal);
                out.Flush();
                _exit(0);
            }
            close(fds[1]);
            const std::string got = ReadAll(fds[0]);
            close(fds[0]);
            int status = 0;
            waitpid(child, &status, 0);
            std::string want;
            for (int i = 0; i < lines; ++i) want += LineText(i) + "\n";
            EXPECT_TRUE(got == want) << c.how << " after " << lines << " lines: " << got.size() << " of " << want.size()
                                     << " bytes arrived, status " << status;
            // The signal still ends it (as a sanitizer's report, where one handles crashes).
            if (c.signal) {
                EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.how;
            }
        }
    }
}

}  // namespace

// A line's numbers are written as "%.6g" writes them and its strings as JSON: the trace of a
// fixed seed is compared byte for byte between builds.
TEST(TraceLineTest, NumbersAndStringsKeepTheirText) {
    const double doubles[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 123456.0, 1234567.0, 1e-5, 0.000123456789,
                              -98765.4321, 1e21, 5e-324, 1.7976931348623157e308, 0.5f * 0.1f, 99999.95, 999999.5};
    for (double v : doubles) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.6g", v);
        EXPECT_EQ(vt::TraceLine("n").Add("v", v).Members(), std::string("\"ev\":\"n\",\"v\":") + expected) << v;
    }
    EXPECT_EQ(vt::TraceLine("n").Add("v", std::numeric_limits<double>::infinity()).Members(), "\"ev\":\"n\",\"v\":null");
    struct Case {
        vt::TraceLine line;
        std::string members;
    };
    const Case cases[] = {
        {vt::TraceLine("i").Add("a", 0).Add("b", -2147483647 - 1).Add("c", 9223372036854775807LL),
         "\"ev\":\"i\",\"a\":0,\"b\":-2147483648,\"c\":9223372036854775807"},
        {vt::TraceLine("s").Add("k", "plain text, d\xc3\xa9j\xc3\xa0").Add("q\"", "a\\b\n\t\x01\x7f" "end"),
         "\"ev\":\"s\",\"k\":\"plain text, d\xc3\xa9j\xc3\xa0\",\"q\\\"\":\"a\\\\b\\n\\t\\u0001\\u007fend\""},
        {vt::TraceLine("\b\f\r").Add("", ""), "\"ev\":\"\\b\\f\\r\",\"\":\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.Members(), c.members);
}
