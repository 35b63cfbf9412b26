// A child process run from an executable, spoken to through its standard input and output as
// lines. Its standard error stays the parent's; it runs in a process group of its own, so the
// terminal's Ctrl-C reaches only the parent. Ended (killed, then waited for) when the object
// goes, so no child outlives its owner's scope.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace casewright {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `executable` with `arguments` (argv[1]...). Raises SystemError when it cannot.
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's process id while it has not been waited for; -1 after.
    pid_t Id() const { return pid_; }

    // Writes a line (a newline is added) to the child's standard input. Raises Error when the
    // child no longer reads.
    void WriteLine(const std::string& line);
    // The next line of the child's standard output without its newline; nothing at its end.
    std::optional<std::string> ReadLine();

    // What a read with a deadline found.
    struct LineRead {
        enum class Kind { Line, Ended, TimedOut } What = Kind::Ended;
        std::string Text;  // the line, without its newline
    };
    // The next line if it comes before `deadline`; Ended at the end of the output (a last line
    // without a newline is a line first). Never waits past the deadline: a child that stops
    // answering (stopped, looping) gives TimedOut and goes on running.
    LineRead ReadLineUntil(Clock::time_point deadline);

    // Closes the child's standard input and waits for it to end, at most `grace`; a child
    // still running then is killed. Its wait status.
    int Finish(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Kills the child (a stopped one too) and waits for it; its wait status, or that of its
    // end when it had been waited for already.
    int Kill();

private:
    pid_t pid_ = -1;
    int in_ = -1;   // the child's standard input
    int out_ = -1;  // the child's standard output
    std::string buffer_;
    int status_ = 0;
    void Reap();
    std::optional<std::string> TakeLine();
};

// "exit code 3", "signal 9 (Killed)": how a wait status ended a process.
std::string WaitStatusText(int status);

}  // namespace casewright
