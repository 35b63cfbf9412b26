// Real processes for tests of files shared between processes: a forked writer that is killed
// at a chosen moment, a pipe to hand a signal from one process to the other, the entries of a
// directory and the switch to an unprivileged user.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace casewright::testing {

// The names in a directory, sorted.
inline std::vector<std::string> DirectoryEntries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A child process of `parent` (its process id from /proc), or -1 while it has none.
inline pid_t ChildProcessOf(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command may hold spaces, the last parenthesis ends it.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parentOfEntry = 0;
        rest >> state >> parentOfEntry;
        if (parentOfEntry == parent) return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The state letter of a process from /proc ('R', 'S', 'T' for stopped, 'Z' ended but not
// waited for), or 0 when there is no such process (ended and waited for).
inline char ProcessStateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    rest >> state;
    return state;
}

// Asks `done` every few milliseconds until it holds (true) or `limit` has passed (false).
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Permissions do not bind the super-user, so as root a forked child drops to the user "nobody"
// before it touches files whose permissions a test checks.
constexpr uid_t NobodyId = 65534;
inline void DropSuperUser() {
    if (::geteuid() != 0) return;
    if (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) ::_exit(10);
}

// Exit code of a writer child whose write raised an error.
constexpr int WriterFailed = 7;

// Forks a child that calls write(0), write(1), ... until it is killed, kills it with SIGKILL
// after `delay` and reaps it. Returns the child's wait status: killed by SIGKILL normally, an
// exit with WriterFailed when a write raised an error before the kill.
inline int KillWriterAfter(std::chrono::microseconds delay, const std::function<void(int)>& write) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            for (int i = 0;; ++i) write(i);
        } catch (...) {
            ::_exit(WriterFailed);
        }
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A pipe that carries single bytes from one process to another: Signal on one side, Wait on
// the other.
class ProcessSignal {
public:
    ProcessSignal() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~ProcessSignal() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    ProcessSignal(const ProcessSignal&) = delete;
    ProcessSignal& operator=(const ProcessSignal&) = delete;

    void Signal() {
        const char byte = 1;
        if (::write(fds_[1], &byte, 1) != 1) ::_exit(11);
    }
    // False when the pipe fails.
    bool Wait() {
        char byte = 0;
        return ::read(fds_[0], &byte, 1) == 1;
    }

private:
    int fds_[2];
};

// Runs body in a forked child that exits with body's result; returns the child's id.
inline pid_t StartChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = WriterFailed;
        }
        ::_exit(code);
    }
    return child;
}

// The exit code of a child, or -1 when it did not exit normally.
inline int ExitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Waits for a child until `deadline`: its wait status, or nothing when it still runs then (it
// is left running). Polls, as waitpid itself has no time-out.
inline std::optional<int> WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Kills a child and reaps it.
inline void KillAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace casewright::testing
