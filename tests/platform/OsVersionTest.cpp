// The operating-system version fields from the kernel release and os-release.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/OsVersion.h"

namespace casewright {
namespace {

TEST(OsVersion, ParsesTheLeadingNumbersOfAKernelRelease) {
    struct Case {
        const char* release;
        std::uint32_t major, minor, build;
    };
    for (const Case& c : {Case{"6.1.0-21-amd64", 6, 1, 0}, Case{"6.18.44-fc-v5701", 6, 18, 44},
                          Case{"5.15", 5, 15, 0}, Case{"4", 4, 0, 0}, Case{"", 0, 0, 0},
                          Case{"abc", 0, 0, 0}, Case{"3.10.0.957", 3, 10, 0}}) {
        // No case expects 99, so an output the parser leaves unwritten fails the test, even for
        // the empty release.
        std::uint32_t major = 99, minor = 99, build = 99;
        ParseKernelRelease(c.release, major, minor, build);
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(build, c.build) << c.release;
    }
}

TEST(OsVersion, ReadsPrettyNameFromOsRelease) {
    struct Case {
        const char* file;
        const char* pretty;
    };
    // The value may stand in double quotes, in single quotes or bare. A trailing carriage return
    // is dropped, and \" inside quotes becomes a plain quote. The key must match from the start of
    // its line, so XPRETTY_NAME gives an empty name, just like a missing key.
    for (const Case& c : {
             Case{"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
                  "Debian GNU/Linux 12 (bookworm)"},
             Case{"PRETTY_NAME='Single quoted'\n", "Single quoted"},
             Case{"PRETTY_NAME=Unquoted\r\n", "Unquoted"},
             Case{"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
             Case{"NAME=Debian\n", ""},
             Case{"XPRETTY_NAME=\"no\"\n", ""},
             Case{"", ""},
         }) {
        EXPECT_EQ(OsReleasePrettyName(c.file), c.pretty) << c.file;
    }
}

TEST(OsVersion, QueriesThisKernel) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const OsVersionInfo info = QueryOsVersion();
    EXPECT_EQ(info.PlatformId, PlatformLinux);
    EXPECT_EQ(info.Release, names.release);
    std::uint32_t major, minor, build;
    // The expected numbers come from the running kernel's own release string, so the test is not
    // tied to one kernel version.
    ParseKernelRelease(names.release, major, minor, build);
    EXPECT_EQ(info.MajorVersion, major);
    EXPECT_EQ(info.MinorVersion, minor);
    EXPECT_EQ(info.BuildNumber, build);
    std::ifstream file("/etc/os-release");
    // Without a readable os-release the name is not checked; with one, it must also give a name
    // that is not empty.
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        EXPECT_EQ(info.ExtraText, OsReleasePrettyName(text.str()));
        EXPECT_FALSE(info.ExtraText.empty());
    }
}

}  // namespace
}  // namespace casewright
