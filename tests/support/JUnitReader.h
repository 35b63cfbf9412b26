// A JUnit XML file read back by a reader CI systems use: Debian's python3-junitparser, run in a
// child process, which prints what it read as JSON: the file's counts, and per suite its
// attributes, properties and cases with their result, message and text.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace casewright::testing {

inline constexpr char DebianPython[] = "/usr/bin/python3";

inline constexpr char JUnitReaderScript[] = R"(
import json, sys
from junitparser import JUnitXml, TestSuite, Failure, Skipped, Error
xml = JUnitXml.fromfile(sys.argv[1])
suites = [xml] if isinstance(xml, TestSuite) else list(xml)
out = {"name": xml.name, "tests": xml.tests, "failures": xml.failures, "errors": xml.errors,
       "skipped": xml.skipped, "time": xml.time, "suites": []}
for s in suites:
    cases = []
    for c in s:
        kind, message, text, kind_attribute = "passed", None, None, None
        if c.result:
            r = c.result[0]
            kind = {Failure: "failure", Skipped: "skipped", Error: "error"}.get(type(r), type(r).__name__)
            message, text, kind_attribute = r.message, r.text, r.type
        cases.append({"name": c.name, "classname": c.classname, "time": c.time, "result": kind,
                      "message": message, "text": text, "type": kind_attribute})
    out["suites"].append({"name": s.name, "tests": s.tests, "failures": s.failures, "errors": s.errors,
                          "skipped": s.skipped, "time": s.time, "timestamp": s.timestamp,
                          "hostname": s.hostname,
                          "properties": {p.name: p.value for p in s.properties()}, "cases": cases})
print(json.dumps(out))
)";

struct JUnitRead {
    int Status = -1;         // the reader's exit code; -1 when it did not end normally
    std::string Output;      // its standard output and error
    nlohmann::json File;     // what it read, when it ended with 0
};

// Reads the file with junitparser; a test that needs it fails when the package is missing.
inline JUnitRead ReadJUnitFile(const std::string& path) {
    JUnitRead read;
    int pipe[2];
    if (::pipe(pipe) != 0) return read;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execl(DebianPython, DebianPython, "-c", JUnitReaderScript, path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    char buffer[65536];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) read.Output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return read;
    read.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (read.Status == 0) read.File = nlohmann::json::parse(read.Output, nullptr, false);
    EXPECT_EQ(read.Status, 0) << "junitparser (Debian package python3-junitparser) could not read " << path << ":\n"
                              << read.Output;
    return read;
}

}  // namespace casewright::testing
