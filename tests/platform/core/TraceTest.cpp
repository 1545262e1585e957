// The trace file: many lines leave in few writes, and whatever ends the process (a normal
// close, a crash, a kill) leaves every line written before it whole, in order, and none torn.
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <csignal>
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
