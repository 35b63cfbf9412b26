// A child process run from an executable, spoken to through its standard input and output as
// lines. Its standard error stays the parent's; it runs in a process group of its own, so the
// terminal's Ctrl-C reaches only the parent. Ended (killed, then waited for) when the object
// goes, so no child outlives its owner's scope.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace casewright {

class ChildProcess {
public:
    // Starts `executable` with `arguments` (argv[1]...). Raises SystemError when it cannot.
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes a line (a newline is added) to the child's standard input. Raises Error when the
    // child no longer reads.
    void WriteLine(const std::string& line);
    // The next line of the child's standard output without its newline; nothing at its end.
    std::optional<std::string> ReadLine();
    // Closes the child's standard input and waits for it to end; its wait status.
    int Finish();
    // Kills the child and waits for it.
    void Kill();

private:
    pid_t pid_ = -1;
    int in_ = -1;   // the child's standard input
    int out_ = -1;  // the child's standard output
    std::string buffer_;
    int status_ = 0;
    void Reap();
};

// "exit code 3", "signal 9 (Killed)": how a wait status ended a process.
std::string WaitStatusText(int status);

}  // namespace casewright
