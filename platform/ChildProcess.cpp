/*
 * Starts a child with pipes on its standard input and output and exchanges lines with it. Reads
 * collect chunks in a buffer from which whole lines are taken, so one read may serve several later
 * calls. The two pipe ends and the process id turn to -1 once closed or waited for, which makes
 * ending the child repeatable: Finish, Kill and the destructor can follow one another in any
 * order. Finish gives the child time to end by itself and falls back on Kill.
 */
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SystemError.h"

extern char** environ;

namespace casewright {

namespace {

// Resetting the number keeps a second call from closing a descriptor that has since been given to
// something else.
void CloseQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe whose ends are closed on exec; the child's end is duplicated onto its own number.
void MakePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SystemError(errno);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& arguments) {
    int toChild[2], fromChild[2];
    MakePipe(toChild);
    try {
        MakePipe(fromChild);
    } catch (...) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates do not inherit close-on-exec, so they survive in the child while the
    // originals vanish. Were the write end of its input left open there, the child would never see
    // that input end.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These point into the strings of words, which must stay unchanged until the spawn; the list
    // ends with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A process group of its own: Ctrl-C at the terminal goes to the parent, which decides
    // when its child ends (the child ends at the end of its input).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = ::posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent has given up the child's ends by now; holding on to the output's write end would
    // keep reads from ever reporting the end.
    in_ = toChild[1];
    out_ = fromChild[0];
    // posix_spawn returns its error number. The destructor does not run after a throwing
    // constructor, so the pipes are closed here.
    if (spawned != 0) {
        pid_ = -1;
        CloseQuietly(in_);
        CloseQuietly(out_);
        throw SystemError(spawned);
    }
}

ChildProcess::~ChildProcess() { Kill(); }

void ChildProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    // A child that has ended would raise SIGPIPE, ending this process: the signal is held
    // back while writing, and one it raised is taken before it is let through again.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    std::size_t done = 0;
    bool failed = false;
    // A pipe may accept only part of a long line, so writing resumes behind what was taken.
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (failed) {
        const timespec noWait{0, 0};
        ::sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (failed) throw Error("the child process no longer reads its input");
}

// Takes from the buffer alone: "ab\ncd" yields "ab" and leaves "cd" for the next read to complete.
std::optional<std::string> ChildProcess::TakeLine() {
    const std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

std::optional<std::string> ChildProcess::ReadLine() {
    for (;;) {
        if (std::optional<std::string> line = TakeLine()) return line;
        if (out_ < 0) return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            CloseQuietly(out_);
            // Output that ends without a newline still yields its rest as a last line; the call
            // after that finds nothing.
            if (buffer_.empty()) return std::nullopt;
            std::string line;
            line.swap(buffer_);
            return line;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

ChildProcess::LineRead ChildProcess::ReadLineUntil(Clock::time_point deadline) {
    for (;;) {
        // Comes before the deadline test, so a line already buffered is returned even when the
        // time is up.
        if (std::optional<std::string> line = TakeLine()) return {LineRead::Kind::Line, std::move(*line)};
        if (out_ < 0) return {};
        // Rounded up: 0.4 ms left would otherwise count as 0 and report the timeout too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return {LineRead::Kind::TimedOut, {}};
        pollfd watched{out_, POLLIN, 0};
        // poll takes an int, so a longer wait is cut to 1 << 30 ms and the loop starts another.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (ready < 0 && errno != EINTR) throw SystemError(errno);
        if (ready <= 0) continue;  // a signal, or the time is up: the loop looks again
        // Readable or hung up: the read does not wait.
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            CloseQuietly(out_);
            if (buffer_.empty()) return {};
            std::string line;
            line.swap(buffer_);
            return {LineRead::Kind::Line, std::move(line)};
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::Reap() {
    if (pid_ < 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    // After the wait the system may reuse the number; forgetting it keeps Kill from hitting a
    // stranger.
    pid_ = -1;
}

int ChildProcess::Finish(std::chrono::milliseconds grace) {
    // Closing the input is what tells the child to end. Output still in the pipe is given up.
    CloseQuietly(in_);
    CloseQuietly(out_);
    if (pid_ < 0) return status_;
    // The child ends at the end of its input; one that does not within the grace is killed.
    const Clock::time_point deadline = Clock::now() + grace;
    // Polls quickly at first for a child that ends at once, then doubles the pause: 200, 400, 800
    // µs and so on up to 20 ms.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            status_ = status;
            pid_ = -1;
            return status_;
        }
        if (ended < 0 && errno != EINTR) break;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    return Kill();
}

int ChildProcess::Kill() {
    // The signal goes first, since Reap waits without a limit and a child that ignores its closed
    // input would block it.
    if (pid_ >= 0) ::kill(pid_, SIGKILL);
    CloseQuietly(in_);
    CloseQuietly(out_);
    Reap();
    return status_;
}

std::string WaitStatusText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
    }
    return "status " + std::to_string(status);
}

}  // namespace casewright
