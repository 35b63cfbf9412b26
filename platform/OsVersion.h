// The operating-system version as platform id, major, minor, build and an extra text.
// Linux gives platform id 3, the numbers and text of the kernel release from uname, and as
// the extra text PRETTY_NAME from os-release.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace casewright {

inline constexpr std::uint32_t PlatformWin32Windows = 1;
inline constexpr std::uint32_t PlatformWin32NT = 2;
inline constexpr std::uint32_t PlatformLinux = 3;

struct OsVersionInfo {
    std::uint32_t PlatformId = 0;
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;
    std::string Release;    // the kernel release text ("6.1.0-21-amd64"); empty elsewhere
    std::string ExtraText;  // service-pack text, or the distribution's name
};

// Raises SystemError when the kernel cannot be asked.
OsVersionInfo QueryOsVersion();

// The leading numbers of a release text: "6.1.0-21-amd64" gives 6, 1 and 0; missing ones are 0.
void ParseKernelRelease(std::string_view release, std::uint32_t& major, std::uint32_t& minor,
                        std::uint32_t& build);

// The value of PRETTY_NAME in the text of an os-release file, unquoted; empty without one.
std::string OsReleasePrettyName(std::string_view fileText);

}  // namespace casewright
