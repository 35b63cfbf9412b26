/*
 * Turns the outcomes of validation tests into JUnit XML text and writes it to a file. A
 * JUnitSuiteLog gathers one candidate's cases: Started opens a case, Finished or Failed closes it,
 * and Finish fills in the tests not reached and hands the suite out. JUnitText then renders the
 * gathered suites with the run's properties, passing names, messages and values through XmlEscaped
 * on the way into the markup. CheckJUnitFile belongs before a run and WriteJUnitFile after it, so
 * an unusable path is refused before time is spent.
 */
#include "validation/ValidationJUnit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "strings/MemoryManager.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/WindowTitle.h"
#include "validation/ValidationSuite.h"

namespace casewright {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Seconds to the nanosecond, written without the locale: "0.004217093". A test that takes less
// than a microsecond still shows a time.
std::string Seconds(std::chrono::nanoseconds time) {
    // A negative time counts as 0. Without this the remainder below would be negative too, and its
    // minus sign would land among the decimals.
    const std::int64_t ns = std::max<std::int64_t>(0, time.count());
    const std::string fraction = std::to_string(ns % 1'000'000'000);
    // The fraction is padded to nine digits: 4217093 ns gives "4217093", two zeros go in front,
    // and the result is "0.004217093".
    return std::to_string(ns / 1'000'000'000) + "." + std::string(9 - fraction.size(), '0') + fraction;
}

// ISO 8601 in UTC without a zone, as JUnit's timestamp attribute has it.
std::string Timestamp(std::time_t time) {
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    // strftime returns the characters written without the terminator, 19 for a four-digit year,
    // and 0 when the text does not fit, which gives an empty timestamp.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(text, length);
}

// The leading space lets calls be chained straight after an element name. The value is escaped
// here, so callers pass it raw; the name goes in as it is.
std::string Attribute(std::string_view name, std::string_view value) {
    std::string text(" ");
    text.append(name).append("=\"").append(XmlEscaped(value)).append("\"");
    return text;
}

std::string HostName() {
    // Zero-filled and offered one byte short, so the text ends in a zero even when a long name is
    // cut without a terminator.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "";
    return host;
}

// Totals for one suite or for the whole file. Passed cases have no count of their own: they are
// Tests less Failures and Skipped.
struct Counts {
    std::size_t Tests = 0, Failures = 0, Skipped = 0;
    std::chrono::nanoseconds Time{0};
    void Add(const JUnitCase& c) {
        ++Tests;
        if (c.Outcome == CaseOutcome::Failed) ++Failures;
        if (c.Outcome == CaseOutcome::Skipped) ++Skipped;
        Time += c.Time;
    }
    std::string Attributes() const {
        // Errors is a constant 0 because a test ended by an exception is recorded as Failed and so
        // is already among the failures.
        return Attribute("tests", std::to_string(Tests)) + Attribute("failures", std::to_string(Failures)) +
               Attribute("errors", "0") + Attribute("skipped", std::to_string(Skipped)) +
               Attribute("time", Seconds(Time));
    }
};

}  // namespace

JUnitSuiteLog::JUnitSuiteLog(std::string candidate, std::string digit) {
    suite_.Name = std::move(candidate);
    suite_.Digit = std::move(digit);
    suite_.Start = std::time(nullptr);
}

// The case begins as Passed with no time, and a later verdict changes it. The clock is read last,
// so storing the case is not charged to the test.
void JUnitSuiteLog::Started(const ValidationTest& test) {
    suite_.Cases.push_back({test.Name, CaseOutcome::Passed, "", {}});
    running_ = true;
    started_ = std::chrono::steady_clock::now();
}

// The clock is read before anything else to keep bookkeeping out of the time. When no test is
// running the call changes nothing, which lets Failed call it after a verdict without overwriting
// the measured time.
void JUnitSuiteLog::Finished(bool passed) {
    const auto now = std::chrono::steady_clock::now();
    if (!running_) return;
    running_ = false;
    JUnitCase& c = suite_.Cases.back();
    c.Time = now - started_;
    if (!passed) c.Outcome = CaseOutcome::Failed;
}

// Serves both ways to fail. After a false verdict the inner Finished does nothing and the reason
// joins the closed case; after an exception it closes the case still running, with its time so
// far.
void JUnitSuiteLog::Failed(const std::string& reason) {
    Finished(false);
    if (suite_.Cases.empty()) return;
    // Set again because Finished returns early when the last test had already passed before the
    // error came.
    suite_.Cases.back().Outcome = CaseOutcome::Failed;
    suite_.Cases.back().Message = reason;
}

// Cases were added in the order of ValidationTests, so the number of cases is also the index of
// the first test not reached: a failure in the third of 12 tests leaves 3 cases and adds 9 skipped
// ones. The suite is moved out, so the log is spent afterwards.
JUnitSuite JUnitSuiteLog::Finish(const std::string& notRun) && {
    for (std::size_t k = suite_.Cases.size(); k < ValidationTests().size(); ++k)
        suite_.Cases.push_back({ValidationTests()[k].Name, CaseOutcome::Skipped, notRun, {}});
    return std::move(suite_);
}

std::vector<JUnitProperty> ThisRunProperties() {
    const std::string manager = ChosenMemoryManagerName();
    // JUnitText looks up the name "host" for each suite's hostname attribute, so renaming that
    // entry would leave the attribute empty.
    return {
        {"machine", ThisMachineTag()},
        {"host", HostName()},
        {"processor", StringBytes(CpuDescriptionText().Get())},
        {"memory_manager", manager.empty() ? "default" : manager},
        {"program_version", StringBytes(ProgramVersionText().Get())},
    };
}

std::string XmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) {
            // Advancing by a single byte gives each bad byte its own replacement and picks up a
            // valid character that follows directly.
            escaped += Replacement;
            ++i;
            continue;
        }
        if (length == 1) {
            switch (byte) {
                case '&': escaped += "&amp;"; break;
                case '<': escaped += "&lt;"; break;
                case '>': escaped += "&gt;"; break;
                case '"': escaped += "&quot;"; break;
                case '\'': escaped += "&apos;"; break;
                case '\t': escaped += "&#9;"; break;
                case '\n': escaped += "&#10;"; break;
                case '\r': escaped += "&#13;"; break;
                default:
                    if (byte < 0x20 || byte == 0x7F) escaped += Replacement;
                    else escaped += static_cast<char>(byte);
            }
        } else {
            // The sequence has at least two bytes here, so reading text[i + 1] stays in range. C2
            // 85 (U+0085) is replaced, while C2 A0, the no-break space, is kept.
            const std::string_view sequence = text.substr(i, length);
            // U+FFFE and U+FFFF are no XML characters; U+0080..U+009F are control characters.
            const bool noCharacter = sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF" ||
                                     (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
            if (noCharacter) escaped += Replacement;
            else escaped += sequence;
        }
        i += length;
    }
    return escaped;
}

std::string JUnitText(const std::string& name, const std::vector<JUnitSuite>& suites,
                      const std::vector<JUnitProperty>& properties) {
    std::string host;
    for (const JUnitProperty& p : properties)
        if (p.Name == "host") host = p.Value;
    Counts all;
    // The suites are built apart from the root element because its opening tag carries totals
    // known only after the last suite.
    std::string body;
    for (const JUnitSuite& suite : suites) {
        Counts counts;
        // A separate pass over the cases, since the suite's counts stand in its opening tag,
        // before the cases themselves.
        for (const JUnitCase& c : suite.Cases) {
            counts.Add(c);
            all.Add(c);
        }
        body += "  <testsuite" + Attribute("name", suite.Name) + counts.Attributes() +
                Attribute("timestamp", Timestamp(suite.Start)) + Attribute("hostname", host) + ">\n";
        body += "    <properties>\n";
        for (const JUnitProperty& p : properties)
            body += "      <property" + Attribute("name", p.Name) + Attribute("value", p.Value) + "/>\n";
        body += "      <property" + Attribute("name", "alignment_digit") + Attribute("value", suite.Digit) + "/>\n";
        body += "    </properties>\n";
        for (const JUnitCase& c : suite.Cases) {
            body += "    <testcase" + Attribute("name", c.Name) + Attribute("classname", suite.Name) +
                    Attribute("time", Seconds(c.Time));
            switch (c.Outcome) {
                case CaseOutcome::Passed: body += "/>\n"; break;
                case CaseOutcome::Failed:
                    body += ">\n      <failure" + Attribute("message", c.Message) + Attribute("type", "failed") + ">" +
                            XmlEscaped(suite.Name + " " + c.Message) + "</failure>\n    </testcase>\n";
                    break;
                case CaseOutcome::Skipped:
                    body += ">\n      <skipped" + Attribute("message", c.Message) + "/>\n    </testcase>\n";
                    break;
            }
        }
        body += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", name) + all.Attributes() +
           ">\n" + body + "</testsuites>\n";
}

void WriteJUnitFile(const std::string& path, const std::string& text) { ReplaceFile(path, text); }

void CheckJUnitFile(const std::string& path) {
    if (path.empty()) throw Error("--junit needs FILE, the name of the file to write");
    try {
        CheckFileWritable(path);
    } catch (const std::exception& error) {
        throw Error("--junit " + path + ": " + ErrorMessage(error));
    }
}

}  // namespace casewright
