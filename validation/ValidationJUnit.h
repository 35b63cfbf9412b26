// The validation's verdicts as a JUnit XML file, the format CI systems read: one test suite per
// candidate, one test case per validation test with its time, a failure with the reason the
// report gives, the tests a failure left unrun and a candidate this processor does not run as
// skipped, and the machine's facts as each suite's properties. Every text is escaped for XML;
// control characters and bytes that are no UTF-8 become U+FFFD, so the file stays well-formed
// whatever a name or message holds.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace casewright {

struct ValidationTest;

enum class CaseOutcome { Passed, Failed, Skipped };

struct JUnitCase {
    std::string Name;                  // "ValidateResultOverrun"
    CaseOutcome Outcome = CaseOutcome::Passed;
    std::string Message;               // a failure's reason, a skip's why; empty for a pass
    std::chrono::nanoseconds Time{0};  // the test's own time on the steady clock, 0 when not run
};

struct JUnitSuite {
    std::string Name;                  // the candidate
    std::string Digit;                 // its alignment digit
    std::time_t Start = 0;             // when its first test started
    std::vector<JUnitCase> Cases;
};

struct JUnitProperty {
    std::string Name, Value;
};

// The one candidate's suite as it runs: each test's verdict and its time from its start to its
// verdict on the steady clock (the reference's conversions and the memory-manager checks of the
// test included). Finish gives every test of the suite a case, those not reached as skipped.
class JUnitSuiteLog {
public:
    JUnitSuiteLog(std::string candidate, std::string digit);
    void Started(const ValidationTest& test);
    // The test that started last returned its verdict.
    void Finished(bool passed);
    // The candidate failed for `reason`, as the report gives it: the test that returned false,
    // or the one an error left (which ends there), carries it.
    void Failed(const std::string& reason);
    // Every test of the suite has its case; `notRun` for those after a failure, or for all of
    // them when none started (a candidate not run at all).
    JUnitSuite Finish(const std::string& notRun) &&;

private:
    JUnitSuite suite_;
    std::chrono::steady_clock::time_point started_{};
    bool running_ = false;
};

// The why of a test the suite did not reach after a failure.
inline constexpr char NotReachedText[] = "not run: the suite stops at its first failure";

// The properties of this machine and run: machine (the tag of the result file names), host,
// processor, memory manager and program version.
std::vector<JUnitProperty> ThisRunProperties();

// `text` for an XML attribute value or character data: & < > " ' as references, TAB, LF and
// CR as character references (attribute values keep them), any other control character, an
// invalid UTF-8 sequence's bytes, U+FFFE and U+FFFF as U+FFFD.
std::string XmlEscaped(std::string_view text);

// The whole file: <testsuites name="..."> with a <testsuite> per suite, each with the
// properties, its <testcase> elements (classname the candidate), counts and times in seconds.
std::string JUnitText(const std::string& name, const std::vector<JUnitSuite>& suites,
                      const std::vector<JUnitProperty>& properties);

// Writes the file as a result file is replaced: beside it first, then renamed over it, so the
// name holds the former file or the whole new one. Error: Cannot create file "path". <reason>
void WriteJUnitFile(const std::string& path, const std::string& text);

// Refuses before a run a path the file could not be written to (a directory, a missing or
// closed directory, a read-only file): Error with --junit's message.
void CheckJUnitFile(const std::string& path);

}  // namespace casewright
