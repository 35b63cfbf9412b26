/*
 * Builds the site's pages from the store in memory, writes them into a fresh sibling folder and
 * swaps that folder with the target in one rename. The target is vetted first, so a refused folder
 * costs no page building. The old site's mark file supplies the hashes that decide which pages are
 * linked and which are written, and a new mark file is written after the pages. Until the final
 * rename the target is only read, and an exception before it lets NewFolder delete the unfinished
 * folder.
 */
#include "publish/PublishSite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/Error.h"
#include "platform/Files.h"
#include "publish/SitePages.h"
#include "store/ContentHash.h"

namespace casewright::publish {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Error("Cannot publish the site: " + what + " \"" + path + "\": " + std::strerror(error));
}

// Whether DIR may be replaced: missing, an empty folder, or a site published here before.
bool ExistingSite(const fs::path& directory) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(directory, error);
    if (!fs::exists(status)) return false;
    if (!fs::is_directory(status))
        throw Error("Cannot publish the site into \"" + directory.string() + "\": it is not a folder");
    if (fs::is_regular_file(fs::symlink_status(directory / SiteMarkFile, error))) return true;
    if (fs::is_empty(directory, error) && !error) return true;
    throw Error("Cannot publish the site into \"" + directory.string() +
                "\": the folder holds files of its own and no site of this program; name a new or empty folder");
}

// The new folder beside DIR, removed again unless Keep() was reached.
class NewFolder {
public:
    // The folder is made beside the target so that the later rename stays within one parent
    // directory. mkdtemp fills in the six X characters in `name` itself, which is why the path is
    // kept only afterwards.
    explicit NewFolder(const fs::path& directory) {
        std::string name = directory.string() + ".new-XXXXXX";
        if (!mkdtemp(name.data())) Fail("cannot make the folder", name, errno);
        path_ = name;
    }
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;
    // Once the names have been exchanged, this path holds the old site, and that is what gets
    // removed; pages linked into the new site survive through their other name. After a plain
    // rename nothing is left under the path. Errors are dropped because this may run while an
    // exception is passing.
    ~NewFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteWhole(const fs::path& path, const std::string& content) {
    // O_EXCL makes a second page of the same name fail instead of overwriting the first, which may
    // be a hard link sharing its content with the old site.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) Fail("cannot write", path.string(), errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The code is saved before close, which may change errno. A write that returns 0 sets
            // no errno, so it is reported as EIO.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            Fail("cannot write", path.string(), error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("cannot write", path.string(), errno);
}

// The old site's record of its files: name -> SHA-256 of its content.
std::map<std::string, std::string> OldHashes(const fs::path& site) {
    std::map<std::string, std::string> hashes;
    std::ifstream in(site / SiteMarkFile);
    std::string line;
    while (std::getline(in, line)) {
        // A record is 64 hex digits, two spaces and at least one character of name, hence 67. The
        // manifest's heading line is longer than that but has a letter at position 64, so it is
        // skipped.
        if (line.size() < 67 || line[64] != ' ' || line[65] != ' ') continue;
        hashes[line.substr(66)] = line.substr(0, 64);
    }
    return hashes;
}

}  // namespace

PublishReport PublishSite(store::Database& database, const std::string& directoryText) {
    if (directoryText.empty()) throw Error("Cannot publish the site: no folder named");
    const fs::path directory = fs::absolute(fs::path(directoryText)).lexically_normal();
    // A trailing slash leaves no file name: "/srv/site/" becomes "/srv/site". Otherwise the
    // temporary folder's suffix would follow the slash and name something inside the target.
    const fs::path target = directory.has_filename() ? directory : directory.parent_path();
    const bool replacing = ExistingSite(target);
    const std::vector<SiteFile> files = BuildSite(database);
    NewFolder folder(target);
    PublishReport report;
    const std::map<std::string, std::string> before = replacing ? OldHashes(target) : std::map<std::string, std::string>{};
    std::string manifest = "A site published by casewright --publish; it is replaced whole. Its files' SHA-256:\n";
    for (const SiteFile& file : files) {
        // Every name is the site's own: no separators, no dot files but the mark.
        if (file.Name.empty() || file.Name.find('/') != std::string::npos || file.Name.front() == '.')
            throw Error("Cannot publish the site: a page has no file name of its own (" + file.Name + ")");
        const std::string hash = store::Sha256Hex(file.Content);
        manifest += hash + "  " + file.Name + "\n";
        ++report.Files;
        report.Bytes += file.Content.size();
        if (file.Content.size() > report.LargestPage) {
            report.LargestPage = file.Content.size();
            report.LargestName = file.Name;
        }
        // A page whose content is the old site's is linked from it rather than written again.
        const auto old = before.find(file.Name);
        // When the link cannot be made, the page falls through to an ordinary write, so linking
        // only saves work.
        if (old != before.end() && old->second == hash &&
            ::link((target / file.Name).c_str(), (folder.Path() / file.Name).c_str()) == 0)
            continue;
        WriteWhole(folder.Path() / file.Name, file.Content);
        ++report.Written;
    }
    WriteWhole(folder.Path() / SiteMarkFile, manifest);
    // mkdtemp creates the folder for its owner alone; it is opened to other readers before it
    // takes the target's name.
    if (::chmod(folder.Path().c_str(), 0755) != 0) Fail("cannot open up", folder.Path().string(), errno);
    if (replacing) {
        // One exchange of the two names: readers see the old folder or the new, then the old goes.
        if (::renameat2(AT_FDCWD, folder.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            Fail("cannot put the new site in place of", target.string(), errno);
    } else if (::rename(folder.Path().c_str(), target.c_str()) != 0) {
        Fail("cannot put the new site in place as", target.string(), errno);
    }
    return report;  // the folder now holding the old site is removed by NewFolder
}

}  // namespace casewright::publish
