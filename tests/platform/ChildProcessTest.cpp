// A child process spoken to by lines: real children (the shell) that answer and exit, are killed,
// stop answering (a sleep, a stop signal), end while not waited for, or write more than a pipe
// holds; reads with a deadline tell each apart, and ending one always reaps it.
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include "platform/Error.h"

namespace casewright {
namespace {

using namespace std::chrono_literals;
using Kind = ChildProcess::LineRead::Kind;

ChildProcess Shell(const std::string& script) { return ChildProcess("/bin/sh", {"-c", script}); }

ChildProcess::LineRead ReadWithin(ChildProcess& child, std::chrono::milliseconds wait) {
    return child.ReadLineUntil(ChildProcess::Clock::now() + wait);
}

bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

TEST(ChildProcess, AChildAnswersALineAndItsExitCodeIsItsStatus) {
    ChildProcess child("/bin/sh", {"-c", "read line; echo \"got $line\"; exit 3"});
    child.WriteLine("hello");
    const ChildProcess::LineRead answer = ReadWithin(child, 30s);
    EXPECT_EQ(answer.What, Kind::Line);
    EXPECT_EQ(answer.Text, "got hello");
    EXPECT_EQ(ReadWithin(child, 30s).What, Kind::Ended);
    const int status = child.Finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WaitStatusText(status), "exit code 3");
    EXPECT_EQ(child.Id(), -1) << "waited for";
    EXPECT_THROW(child.WriteLine("more"), Error) << "a child that has ended reads nothing";
}

TEST(ChildProcess, AKilledChildEndsItsOutputAndItsStatusNamesTheSignal) {
    ChildProcess child = Shell("echo before; kill -9 $$; echo after");
    EXPECT_EQ(ReadWithin(child, 30s).Text, "before");
    EXPECT_EQ(ReadWithin(child, 30s).What, Kind::Ended) << "no line after the kill";
    const int status = child.Finish();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(WaitStatusText(status), "signal 9 (Killed)");
}

TEST(ChildProcess, AChildThatStopsAnsweringTimesOutAndGoesOnUntilKilled) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"a child that sleeps", "echo ready; exec sleep 300"},
        {"a child stopped by a signal", "echo ready; kill -STOP $$; echo never"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child = Shell(c.script);
        EXPECT_EQ(ReadWithin(child, 30s).Text, "ready");
        EXPECT_EQ(ReadWithin(child, 200ms).What, Kind::TimedOut);
        const pid_t pid = child.Id();
        EXPECT_TRUE(Alive(pid)) << "a time-out leaves the child running";
        const int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_FALSE(Alive(pid)) << "killed and reaped";
        EXPECT_EQ(child.Kill(), status) << "a second kill gives the same end";
    }
}

TEST(ChildProcess, FinishKillsAChildThatDoesNotEndWithinItsGrace) {
    // One ends at the end of its input; the other ignores it and is stopped besides.
    ChildProcess reader = Shell("cat > /dev/null; exit 0");
    EXPECT_EQ(WaitStatusText(reader.Finish(30s)), "exit code 0");
    ChildProcess stopped = Shell("echo ready; kill -STOP $$");
    EXPECT_EQ(ReadWithin(stopped, 30s).Text, "ready");
    const int status = stopped.Finish(200ms);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(ChildProcess, OutputBeyondWhatAPipeHoldsComesWholeInOrder) {
    // 300000 bytes on one line, then a line; the child blocks on the full pipe until the parent
    // reads, with both kinds of read.
    for (bool deadline : {false, true}) {
        SCOPED_TRACE(deadline ? "ReadLineUntil" : "ReadLine");
        ChildProcess child = Shell("head -c 300000 /dev/zero | tr '\\0' x; echo; echo end; printf last");
        std::vector<std::string> lines;
        for (;;) {
            if (deadline) {
                const ChildProcess::LineRead read = ReadWithin(child, 30s);
                ASSERT_NE(read.What, Kind::TimedOut);
                if (read.What == Kind::Ended) break;
                lines.push_back(read.Text);
            } else {
                const std::optional<std::string> line = child.ReadLine();
                if (!line) break;
                lines.push_back(*line);
            }
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string(300000, 'x'));
        EXPECT_EQ(lines[1], "end");
        EXPECT_EQ(lines[2], "last") << "a last line without its newline";
        EXPECT_EQ(WaitStatusText(child.Finish()), "exit code 0");
    }
}

TEST(ChildProcess, AChildGoesWithItsObject) {
    pid_t pid = -1;
    {
        ChildProcess child = Shell("echo ready; exec sleep 300");
        EXPECT_EQ(ReadWithin(child, 30s).Text, "ready");
        pid = child.Id();
        EXPECT_TRUE(Alive(pid));
    }
    EXPECT_FALSE(Alive(pid));
}

}  // namespace
}  // namespace casewright
