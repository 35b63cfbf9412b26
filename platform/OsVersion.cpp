// The operating-system version from uname and os-release.
#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/SystemError.h"

namespace casewright {

namespace {

// Moves pos past the digits it takes, so the caller finds the separator there. Without a digit it
// returns 0 and leaves pos alone, which looks like a real 0; ParseKernelRelease therefore tests
// for a digit first.
std::uint32_t ReadNumber(std::string_view text, std::size_t& pos) {
    std::uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    return value;
}

// A file that cannot be opened reads as empty, which is what sends QueryOsVersion on to its second
// path.
std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

void ParseKernelRelease(std::string_view release, std::uint32_t& major, std::uint32_t& minor,
                        std::uint32_t& build) {
    std::uint32_t* fields[] = {&major, &minor, &build};
    // Cleared up front because the loop below may return early: "6.1" sets 6 and 1 and leaves the
    // build at 0.
    for (std::uint32_t* field : fields) *field = 0;
    std::size_t pos = 0;
    for (std::uint32_t* field : fields) {
        if (pos >= release.size() || release[pos] < '0' || release[pos] > '9') return;
        *field = ReadNumber(release, pos);
        if (pos >= release.size() || release[pos] != '.') return;
        ++pos;
    }
}

std::string OsReleasePrettyName(std::string_view fileText) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::size_t start = 0;
    while (start < fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string_view line = fileText.substr(start, end - start);
        // Moved on before the key test, so a skipped line still advances the scan. After a last
        // line without a break, start passes the end and the loop stops.
        start = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        std::string_view value = line.substr(key.size());
        // Taken off before the quote test, which needs the closing quote as the last character.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) {
            value.remove_suffix(1);
        }
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            // A quoted value: drop the quotes and undo the shell's backslash escapes.
            const bool doubleQuoted = value.front() == '"';
            value = value.substr(1, value.size() - 2);
            std::string unquoted;
            for (std::size_t i = 0; i < value.size(); ++i) {
                // The backslash is dropped and the character after it kept, so \" gives a plain
                // quote. Inside single quotes a backslash is ordinary text.
                if (doubleQuoted && value[i] == '\\' && i + 1 < value.size()) ++i;
                unquoted.push_back(value[i]);
            }
            return unquoted;
        }
        return std::string(value);
    }
    return {};
}

OsVersionInfo QueryOsVersion() {
    utsname names{};
    if (uname(&names) != 0) throw SystemError(errno);
    OsVersionInfo info;
    info.PlatformId = PlatformLinux;
    info.Release = names.release;
    ParseKernelRelease(info.Release, info.MajorVersion, info.MinorVersion, info.BuildNumber);
    std::string osRelease = ReadFile("/etc/os-release");
    // With neither file readable, ExtraText stays empty and the query still succeeds.
    if (osRelease.empty()) osRelease = ReadFile("/usr/lib/os-release");
    info.ExtraText = OsReleasePrettyName(osRelease);
    return info;
}

}  // namespace casewright
