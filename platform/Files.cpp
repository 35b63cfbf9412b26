// Whole-file reads and replacements: link following, the lock, the temporary file and the
// rename; appends, by a replacement or in place.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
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

// A named temporary file in the directory, created exclusively; 0 or the error.
int CreateNamedTemporary(const std::string& directory, const std::string& name,
                         Descriptor& file, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NextTemporaryPath(directory, name);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = candidate;
            file = Descriptor(fd);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// The file that takes the former one's place: unnamed in the directory where the file system
// offers that (a kill leaves it nowhere), else named, and removed again unless it was renamed
// into place.
struct Temporary {
    Descriptor File;
    std::string Path;  // the name it has; empty for an unnamed file until it is linked
    bool Unnamed = false;
    bool Placed = false;

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { Discard(); }
    // Closes and removes the file unless it was renamed into place.
    void Discard() {
        File.Close();
        if (!Path.empty() && !Placed) ::unlink(Path.c_str());
        Path.clear();
    }
};

// 0 or the error of creating the temporary file.
int CreateTemporary(const std::string& directory, const std::string& name, bool unnamed,
                    Temporary& temporary) {
    if (unnamed) {
        const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                              O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.File = Descriptor(fd);
            temporary.Unnamed = true;
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    return CreateNamedTemporary(directory, name, temporary.File, temporary.Path);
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

// Renames the written and flushed temporary file over the target and flushes the directory.
void PutInPlace(Temporary& temporary, const std::string& target, const std::string& path) {
    const std::string directory = DirectoryPart(target);
    if (temporary.Unnamed)
        temporary.Path = LinkTemporary(temporary.File.Get(), directory, NamePart(target), path);
    if (const int error = temporary.File.Close()) CannotCreate(path, error);
    if (::rename(temporary.Path.c_str(), target.c_str()) != 0) CannotCreate(path, errno);
    temporary.Placed = true;
    SyncDirectory(directory, path);
}

// The file a writer replaces or appends to, its link chain followed and locked until the end;
// a file created here for the lock goes again unless Keep() says content took its place.
class LockedTarget {
public:
    LockedTarget(const std::string& path, bool forReading, const FileReplaceOptions& options)
        : Target(FollowSymbolicLinks(path)),
          Directory(DirectoryPart(Target)),
          Name(NamePart(Target)),
          Locked(OpenLocked(Target, path, forReading, Clock::now() + options.LockTimeout)) {}
    ~LockedTarget() {
        struct stat current{};
        if (Locked.Created && !kept_ && ::stat(Target.c_str(), &current) == 0 && SameFile(current, Locked.Status))
            ::unlink(Target.c_str());
    }
    LockedTarget(const LockedTarget&) = delete;
    LockedTarget& operator=(const LockedTarget&) = delete;
    void Keep() { kept_ = true; }

    const std::string Target;
    const std::string Directory;
    const std::string Name;
    LockedFile Locked;

private:
    bool kept_ = false;
};

void Replace(const std::string& path, bool readFormer,
             const std::function<std::string(std::string former)>& update,
             const FileReplaceOptions& options) {
    LockedTarget file(path, readFormer, options);
    const std::string& target = file.Target;
    const std::string& directory = file.Directory;
    const std::string& name = file.Name;
    LockedFile& locked = file.Locked;

    std::string content;
    if (readFormer) {
        if (const int error = ReadAll(locked.File.Get(), content)) CannotOpen(path, error);
    }
    content = update(std::move(content));

    RemoveStaleTemporaries(directory, name);
    Temporary temporary;
    if (const int error = CreateTemporary(directory, name, options.UnnamedTemporary, temporary))
        CannotCreate(path, error);
    int error = WriteAll(temporary.File.Get(), content);
    if (error == 0) {
        KeepOwnerAndMode(temporary.File.Get(), locked.Status);
        if (::fsync(temporary.File.Get()) != 0) error = errno;
    }
    if (error != 0) CannotCreate(path, error);
    PutInPlace(temporary, target, path);
    file.Keep();
}

// The line breaks of a content read in chunks, each CR, LF or CR LF written as one break; an
// empty break copies the content as it is. Knows the last byte it passed.
class LineBreakWriter {
public:
    explicit LineBreakWriter(const std::string& lineBreak) : lineBreak_(lineBreak) {}

    void Pass(std::string_view chunk, std::string& out) {
        if (chunk.empty()) return;
        last_ = static_cast<unsigned char>(chunk.back());
        if (lineBreak_.empty()) {
            out.append(chunk);
            return;
        }
        while (!chunk.empty()) {
            const std::size_t at = chunk.find_first_of("\r\n");
            if (at != 0) afterCr_ = false;
            out.append(chunk.substr(0, at));
            if (at == std::string_view::npos) return;
            // LF right after CR (perhaps in the chunk before) ends the same line.
            if (chunk[at] == '\r' || !afterCr_) out += lineBreak_;
            afterCr_ = chunk[at] == '\r';
            chunk.remove_prefix(at + 1);
        }
    }
    // What goes between the content passed and an addition: a break after a last line without.
    std::string Joint() const { return Joint(last_, lineBreak_); }
    // `last` is the content's last byte, or NoByte for an empty content.
    static constexpr int NoByte = -1;
    static std::string Joint(int last, const std::string& lineBreak) {
        return last != NoByte && last != '\r' && last != '\n' ? lineBreak : std::string();
    }

private:
    const std::string& lineBreak_;
    bool afterCr_ = false;
    int last_ = NoByte;
};

// Writes all of the bytes at the offset; 0 or the error.
int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

// The names of the file's extended attributes, or nothing when they cannot be listed. A file
// system without them lists none.
std::optional<std::set<std::string>> AttributeNames(int fd) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::set<std::string>();
            return std::nullopt;
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // a name was added meanwhile
        if (got < 0) return std::nullopt;
        std::set<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(list.c_str() + at);
            at += name.size() + 1;
            names.insert(name);
        }
        return names;
    }
    return std::nullopt;
}

// Gives the new file the former file's extended attributes; true when it then has exactly
// those (none that the user may not set, as trusted.* ones, is missing, and none that the
// directory gave the new file, as a default ACL or a security label, is more).
bool CopyAttributes(int former, int fd) {
    const std::optional<std::set<std::string>> names = AttributeNames(former);
    if (!names) return false;
    for (const std::string& name : *names) {
        std::string value;
        ssize_t size = 0;
        do {
            size = ::fgetxattr(former, name.c_str(), nullptr, 0);
            if (size < 0) return false;
            value.resize(static_cast<std::size_t>(size));
            size = ::fgetxattr(former, name.c_str(), value.data(), value.size());
        } while (size < 0 && errno == ERANGE);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return AttributeNames(fd) == names;
}

// Makes the new file what the former one is to others: owner, group, mode and extended
// attributes. False where that cannot be done (only the super-user gives a file away).
bool MakeSameFile(int former, const struct stat& status, int fd) {
    struct stat now{};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid) &&
        ::fchown(fd, status.st_uid, status.st_gid) != 0)
        return false;
    if (!CopyAttributes(former, fd)) return false;
    // After the owner (which clears set-id bits) and after the ACL (whose mask is the group's).
    if (::fchmod(fd, status.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
    return now.st_uid == status.st_uid && now.st_gid == status.st_gid &&
           (now.st_mode & 07777) == (status.st_mode & 07777);
}

// Whether a new file renamed over this one would be another file to someone, or the rename
// would be refused, as far as the file and its directory tell before a new file exists.
bool MustWriteInPlace(const struct stat& status, const std::string& directory) {
    if (status.st_nlink > 1) return true;  // the other names would keep the former content
    const char* folder = directory.empty() ? "." : directory.c_str();
    if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return true;
    struct stat listing{};
    if (::stat(folder, &listing) != 0) return true;
    const uid_t user = ::geteuid();
    // In a sticky directory only the file's owner, the directory's or the super-user may
    // rename over it.
    return (listing.st_mode & S_ISVTX) != 0 && user != 0 && status.st_uid != user &&
           listing.st_uid != user;
}

// Writes the text at the end of the file itself, after a line break where its last line has
// none, and flushes it; a failed write or flush cuts the file back to its former length, so
// the error leaves the former content. A kill during the write leaves a first part of the
// addition at the end, which the next append keeps and starts behind (see AppendFile).
void AppendInPlace(int fd, const std::string& path, const std::string& text,
                   const std::string& lineBreak) {
    struct stat status{};
    if (::fstat(fd, &status) != 0) CannotCreate(path, errno);
    const off_t length = status.st_size;
    int last = LineBreakWriter::NoByte;
    if (length > 0) {
        unsigned char byte = 0;
        const ssize_t got = ::pread(fd, &byte, 1, length - 1);
        if (got < 0) CannotOpen(path, errno);
        if (got == 1) last = byte;
    }
    const std::string joint = LineBreakWriter::Joint(last, lineBreak);
    int error = WriteAllAt(fd, joint, length);
    if (error == 0) error = WriteAllAt(fd, text, length + static_cast<off_t>(joint.size()));
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) {
        if (::ftruncate(fd, length) == 0) ::fsync(fd);
        CannotCreate(path, error);
    }
}

void Append(const std::string& path, const std::string& text, const std::string& lineBreak,
            const FileReplaceOptions& options) {
    LockedTarget file(path, true, options);
    const std::string& target = file.Target;
    const std::string& directory = file.Directory;
    const std::string& name = file.Name;
    const int fd = file.Locked.File.Get();
    // The file as it is now that this writer holds it.
    struct stat status{};
    if (::fstat(fd, &status) != 0) CannotCreate(path, errno);

    Temporary temporary;
    bool inPlace = MustWriteInPlace(status, directory);
    if (!inPlace) {
        RemoveStaleTemporaries(directory, name);
        const int error = CreateTemporary(directory, name, options.UnnamedTemporary, temporary);
        if (error == EACCES || error == EPERM)
            inPlace = true;
        else if (error != 0)
            CannotCreate(path, error);
        else
            inPlace = !MakeSameFile(fd, status, temporary.File.Get());
    }
    if (inPlace) {
        temporary.Discard();
        AppendInPlace(fd, path, text, lineBreak);
        file.Keep();
        return;
    }

    // The former content, a chunk at a time, then the text.
    LineBreakWriter breaks(lineBreak);
    std::vector<char> buffer(1 << 16);
    std::string out;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            CannotOpen(path, errno);
        }
        if (got == 0) break;
        out.clear();
        breaks.Pass(std::string_view(buffer.data(), static_cast<std::size_t>(got)), out);
        if (const int error = WriteAll(temporary.File.Get(), out)) CannotCreate(path, error);
    }
    int error = WriteAll(temporary.File.Get(), breaks.Joint());
    if (error == 0) error = WriteAll(temporary.File.Get(), text);
    if (error == 0 && ::fsync(temporary.File.Get()) != 0) error = errno;
    if (error != 0) CannotCreate(path, error);
    PutInPlace(temporary, target, path);
    file.Keep();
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

void AppendFile(const std::string& path, const std::string& text, const std::string& lineBreak,
                const FileReplaceOptions& options) {
    Append(path, text, lineBreak, options);
}

void CheckFileWritable(const std::string& path) {
    const std::string target = FollowSymbolicLinks(path);
    // Opened as an append opens it, so that the check fails where the append would.
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        const Descriptor file(fd);
        struct stat status{};
        if (::fstat(fd, &status) != 0) CannotCreate(path, errno);
        if (!S_ISREG(status.st_mode)) Fail("Cannot create file", path, "Not a regular file.");
        return;
    }
    if (errno != ENOENT) CannotCreate(path, errno);
    // A file the directory lets this user create. An unnamed one leaves nothing; where that
    // fails, a named one created and removed at once gives the reason the append would meet.
    const std::string directory = DirectoryPart(target);
    Temporary probe;
    if (CreateTemporary(directory, NamePart(target), true, probe) == 0) return;
    if (const int error = CreateNamedTemporary(directory, NamePart(target), probe.File, probe.Path))
        CannotCreate(path, error);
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

bool CreateNewFile(const std::string& path, const std::string& content, const FileReplaceOptions& options) {
    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0) return false;
    const std::string directory = DirectoryPart(path);
    const std::string name = NamePart(path);
    RemoveStaleTemporaries(directory, name);
    Temporary temporary;
    if (const int error = CreateTemporary(directory, name, options.UnnamedTemporary, temporary))
        CannotCreate(path, error);
    int error = WriteAll(temporary.File.Get(), content);
    if (error == 0 && ::fsync(temporary.File.Get()) != 0) error = errno;
    if (error != 0) CannotCreate(path, error);
    if (temporary.Unnamed) temporary.Path = LinkTemporary(temporary.File.Get(), directory, name, path);
    if (const int closed = temporary.File.Close()) CannotCreate(path, closed);
    // A second name for the written file: it fails where a file has the name and never
    // replaces one. The temporary name goes when `temporary` does.
    if (::link(temporary.Path.c_str(), path.c_str()) != 0) {
        const int linkError = errno;
        if (linkError == EEXIST) return false;
        // A file system without hard links: a rename that does not replace either.
        if (::renameat2(AT_FDCWD, temporary.Path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) return false;
            CannotCreate(path, linkError);
        }
        temporary.Placed = true;
    }
    SyncDirectory(directory, path);
    return true;
}

}  // namespace casewright
