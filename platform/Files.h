// Files read and replaced as a whole, and files appended to. A symbolic link is followed to the
// file it names; new content is written to a temporary file in that file's directory and renamed
// over it, so a reader or a kill at any moment finds the old or the new content whole; and an
// advisory lock on the file keeps two writers apart from the read of the former content to the
// rename.
//
// The lock is taken on the file itself, so nothing is left beside it. A writer that waited
// checks, once it holds the lock, that the path still names the file it locked: the writer
// before it has renamed a new file into place, and the lock then moves to that one.
//
// An append replaces the file only where the new file is the same file to everyone who looks at
// it: same owner, group, mode and extended attributes, the one name of its inode, in a directory
// where the writer may rename it into place. Anywhere else (a hard link, another user's file,
// attributes that cannot be copied, a directory the writer may not write, another user's file
// in a sticky directory) the addition is written at the file's end in place; see AppendFile.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace casewright {

struct FileReplaceOptions {
    // How long a writer waits while another process holds the file; then the write fails.
    std::chrono::milliseconds LockTimeout{60'000};
    // False: the new content goes to a named temporary file even where the file system offers
    // unnamed ones (as on a file system without them).
    bool UnnamedTemporary = true;
};

// The path a chain of symbolic links ends at; the path itself when it is no link. A link whose
// target does not exist yet ends at that target, so a write through it creates the target.
std::string FollowSymbolicLinks(const std::string& path);

// The whole content of the file; a file that does not exist reads as empty. Error:
// Cannot open file "path". <reason>
std::string ReadFileContent(const std::string& path);

// Adds `text` at the end of the file (created when it does not exist), holding the file's lock.
// The former content is never held in memory as a whole. With a `lineBreak`, a former content
// whose last line has no break gets one before the text. The file must be writable; its
// directory need not be. Errors name the file as given:
// Cannot create file "path". <reason>
//
// Where the file may be replaced (see above), the former content is copied to the new file,
// each of its line breaks (CR, LF or CR LF) written as `lineBreak`, and the text follows; a kill
// leaves the old or the new file whole. Elsewhere the text is written at the end of the file
// itself and flushed; the earlier content stays byte for byte. A write or flush that fails cuts
// the file back to its former length. A kill during that write leaves the former content and a
// first part of the text; nothing later cuts that part (a partial block cannot be told from
// lines a user wrote), and the next append, after a line break where the part ends inside a
// line, adds its whole text behind it.
void AppendFile(const std::string& path, const std::string& text, const std::string& lineBreak,
                const FileReplaceOptions& options = {});

// Checks, without waiting for the lock and without leaving or changing anything, that the file
// could be written now: an existing file must be a regular file open to writing, a missing one
// must be one its directory lets the user create. Error:
// Cannot create file "path". <reason>
void CheckFileWritable(const std::string& path);

// Puts what `update` makes of the file's former content (empty when the file does not exist)
// in the file's place, holding the file's lock from the read to the rename. The file itself
// must be writable (a read-only file is refused). The replacement keeps the former file's mode
// and, where the user may, its owner. Errors name the file as given:
// Cannot create file "path". <reason>        (opening for writing, locking, writing, renaming)
// Cannot open file "path". <reason>          (reading the former content)
void UpdateFile(const std::string& path,
                const std::function<std::string(std::string former)>& update,
                const FileReplaceOptions& options = {});

// The same without reading: the content replaces the file's.
void ReplaceFile(const std::string& path, const std::string& content,
                 const FileReplaceOptions& options = {});

// The whole content of a file that must exist. Errors name the file as given:
// Cannot open file "path". <reason>          (a missing file included)
// Cannot read file "path". <reason>
std::string ReadWholeFile(const std::string& path);

// Creates the file with the content when no file of that name exists, and says whether it did.
// The content is written and flushed beside it first and then given the name, so that the name
// never holds an empty or partial file: a full disk, a kill or a file-size limit leaves no file
// of that name (and nothing else). Other failures: Cannot create file "path". <reason>
bool CreateNewFile(const std::string& path, const std::string& content, const FileReplaceOptions& options = {});

}  // namespace casewright
