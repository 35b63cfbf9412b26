// Whole-file reads and replacements: link following, the lock, the temporary file and the rename.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace casewright {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Reason(int error) {
    char buffer[256];
    // strerror_r in its GNU form returns the text, which may or may not be in buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
    throw Error(std::string(what) + " \"" + path + "\". " + reason);
}

[[noreturn]] void CannotCreate(const std::string& path, int error) {
    Fail("Cannot create file", path, Reason(error));
}

[[noreturn]] void CannotOpen(const std::string& path, int error) {
    Fail("Cannot open file", path, Reason(error));
}

// An open file descriptor, closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes at once; the error of close, 0 when none.
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// Runs an action at the end of its scope unless dismissed.
class OnExit {
public:
    explicit OnExit(std::function<void()> action) : action_(std::move(action)) {}
    ~OnExit() {
        if (action_) action_();
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    void Dismiss() { action_ = nullptr; }

private:
    std::function<void()> action_;
};

// "dir/" of "dir/name" ("/" of "/name"), empty for a bare name.
std::string DirectoryPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link, or nothing when the path is no link that can be read.
std::optional<std::string> LinkText(const std::string& path) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), text.data(), text.size());
        if (got < 0) return std::nullopt;
        if (static_cast<std::size_t>(got) < text.size()) {
            text.resize(static_cast<std::size_t>(got));
            return text;
        }
        text.resize(text.size() * 2);  // the text may have been cut: read again with more room
    }
}

// Reads to the end of the file; 0 or the error.
int ReadAll(int fd, std::string& content) {
    struct stat info{};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// Writes all of content; 0 or the error.
int WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// The name a temporary file of this process takes beside the file: ".NAME.tmp.PID.N".
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".tmp."; }

std::string NextTemporaryPath(const std::string& directory, const std::string& name) {
    static std::atomic<unsigned> sequence{0};
    return directory + TemporaryPrefix(name) + std::to_string(::getpid()) + "." +
           std::to_string(sequence++);
}

// The process id in a temporary file's name ".NAME.tmp.PID.N", or 0 when it is no such name.
pid_t TemporaryOwner(const std::string& entry, const std::string& prefix) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = entry.substr(prefix.size());
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 9 || dot + 1 == rest.size()) return 0;
    const auto digits = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1))) return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dot)));
}

// Removes the temporary files of this file that a process left behind when it was killed
// between naming its temporary and the rename: those whose process no longer exists.
void RemoveStaleTemporaries(const std::string& directory, const std::string& name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(
        ::opendir(directory.empty() ? "." : directory.c_str()), ::closedir);
    if (!listing) return;
    const std::string prefix = TemporaryPrefix(name);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing.get())) {
        const pid_t owner = TemporaryOwner(entry->d_name, prefix);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        stale.emplace_back(entry->d_name);
    }
    for (const std::string& entry : stale) ::unlinkat(::dirfd(listing.get()), entry.c_str(), 0);
}

// Waits until the descriptor holds its file's exclusive lock, at most until the deadline.
void Lock(int fd, const std::string& path, Clock::time_point deadline) {
    Clock::duration pause = 1ms;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        const int error = errno;
        if (error == EINTR) continue;
        // A file system that keeps no locks: the write goes on unguarded, as it would anyway.
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return;
        if (error != EWOULDBLOCK) CannotCreate(path, error);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) Fail("Cannot create file", path, "The file is locked by another process.");
        std::this_thread::sleep_for(std::min(pause, deadline - now));
        pause = std::min<Clock::duration>(pause * 2, 50ms);
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file at `target`, opened for writing (and reading) and locked; created empty when it does
// not exist. The lock is taken on the file that the path names once the lock is held: a writer
// that held it before may have renamed a new file into place meanwhile.
struct LockedFile {
    Descriptor File;
    struct stat Status {};
    bool Created = false;
};

LockedFile OpenLocked(const std::string& target, const std::string& path, bool forReading,
                      Clock::time_point deadline) {
    for (;;) {
        LockedFile locked;
        // Non-blocking, so that a FIFO in the file's place cannot hang the open.
        int fd = ::open(target.c_str(),
                        (forReading ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            locked.Created = fd >= 0;
        }
        if (fd < 0) CannotCreate(path, errno);
        locked.File = Descriptor(fd);
        if (::fstat(fd, &locked.Status) != 0) CannotCreate(path, errno);
        if (!S_ISREG(locked.Status.st_mode)) Fail("Cannot create file", path, "Not a regular file.");
        Lock(fd, path, deadline);
        struct stat current{};
        if (::stat(target.c_str(), &current) == 0 && SameFile(current, locked.Status)) return locked;
    }
}

// Gives the new file the former file's owner (where the user may) and mode.
void KeepOwnerAndMode(int fd, const struct stat& former) {
    if (former.st_uid != ::geteuid() || former.st_gid != ::getegid()) {
        if (::fchown(fd, former.st_uid, former.st_gid) != 0) {
            // Only the super-user may give a file away: the new file stays the writer's.
        }
    }
    ::fchmod(fd, former.st_mode & 07777);
}

// A named temporary file in the directory, created exclusively.
Descriptor CreateNamedTemporary(const std::string& directory, const std::string& name,
                                const std::string& path, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTemporaryPath(directory, name);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = candidate;
            return Descriptor(fd);
        }
        if (errno != EEXIST) CannotCreate(path, errno);
    }
    CannotCreate(path, EEXIST);
}

// Gives the unnamed temporary file a name in the directory, for the rename; a link cannot
// replace a file. Through /proc any user may link it; without /proc the descriptor is linked
// itself, which needs privilege.
std::string LinkTemporary(int fd, const std::string& directory, const std::string& name,
                          const std::string& path) {
    const std::string open = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTemporaryPath(directory, name);
        if (::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return candidate;
        const int error = errno;
        if (error == EEXIST) continue;
        if (::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) return candidate;
        if (errno == EEXIST) continue;
        CannotCreate(path, error);
    }
    CannotCreate(path, EEXIST);
}

// Flushes the directory, so that the rename survives a power cut.
void SyncDirectory(const std::string& directory, const std::string& path) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a directory that may not be read cannot be synced; the rename stands
    Descriptor listing(fd);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) CannotCreate(path, errno);
}

void Replace(const std::string& path, bool readFormer,
             const std::function<std::string(std::string former)>& update,
             const FileReplaceOptions& options) {
    const Clock::time_point deadline = Clock::now() + options.LockTimeout;
    const std::string target = FollowSymbolicLinks(path);
    const std::string directory = DirectoryPart(target);
    const std::string name = NamePart(target);

    LockedFile locked = OpenLocked(target, path, readFormer, deadline);
    bool replaced = false;
    // A file created here for the lock goes again when no content replaces it.
    const OnExit removeCreated([&] {
        struct stat current{};
        if (locked.Created && !replaced && ::stat(target.c_str(), &current) == 0 &&
            SameFile(current, locked.Status))
            ::unlink(target.c_str());
    });

    std::string content;
    if (readFormer) {
        if (const int error = ReadAll(locked.File.Get(), content)) CannotOpen(path, error);
    }
    content = update(std::move(content));

    RemoveStaleTemporaries(directory, name);

    // The new content goes to an unnamed file in the target's directory, which a kill leaves
    // nowhere; file systems without them get a named one.
    Descriptor temporary;
    if (options.UnnamedTemporary) {
        const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                              O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
            temporary = Descriptor(fd);
        else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            CannotCreate(path, errno);
    }
    const bool unnamed = temporary.Valid();
    std::string temporaryPath;
    const OnExit removeTemporary([&] {
        if (!temporaryPath.empty() && !replaced) ::unlink(temporaryPath.c_str());
    });
    if (!unnamed) temporary = CreateNamedTemporary(directory, name, path, temporaryPath);

    int error = WriteAll(temporary.Get(), content);
    if (error == 0) {
        KeepOwnerAndMode(temporary.Get(), locked.Status);
        if (::fsync(temporary.Get()) != 0) error = errno;
    }
    if (error != 0) CannotCreate(path, error);
    if (unnamed) temporaryPath = LinkTemporary(temporary.Get(), directory, name, path);
    if ((error = temporary.Close()) != 0) CannotCreate(path, error);
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) CannotCreate(path, errno);
    replaced = true;
    SyncDirectory(directory, path);
}

}  // namespace

std::string FollowSymbolicLinks(const std::string& path) {
    std::string current = path;
    // The kernel's own limit of links in one path; a longer chain is left for the open to report.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link{};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        const std::optional<std::string> text = LinkText(current);
        if (!text || text->empty()) return current;
        current = text->front() == '/' ? *text : DirectoryPart(current) + *text;
    }
    return current;
}

std::string ReadFileContent(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        CannotOpen(path, errno);
    }
    const Descriptor file(fd);
    std::string content;
    if (const int error = ReadAll(fd, content)) CannotOpen(path, error);
    return content;
}

void UpdateFile(const std::string& path,
                const std::function<std::string(std::string former)>& update,
                const FileReplaceOptions& options) {
    Replace(path, true, update, options);
}

void ReplaceFile(const std::string& path, const std::string& content,
                 const FileReplaceOptions& options) {
    Replace(path, false, [&](std::string) { return content; }, options);
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw Error("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
    // Closed on every exit, an allocation failure of the text included.
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } const closer{fd};
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            throw Error("Cannot read file \"" + path + "\". " + std::strerror(error));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace casewright
