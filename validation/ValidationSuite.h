// The validation suite: twelve tests run against SelectedFunction, in order, stopping at the
// first failure. Seven compare the candidate's output with the reference on generated strings;
// the others probe its handling of string memory (empty result, Length field, release of the
// previous result with the number of allocator calls, terminator, a write past the terminator).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "strings/CountedString.h"

namespace casewright {

struct ValidationTest;

// What the suite needs of the window: the state of "ShowErrorDialogCheckBox" and a message box.
class ValidationHost {
public:
    virtual ~ValidationHost() = default;
    // The error-dialog check box is ticked.
    virtual bool ShowErrorDialog() const = 0;
    // A message box with one OK button; returns when the user has pressed it.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Called before each test starts and after every test that returned (passed or failed);
    // the window has no use for them.
    virtual void TestStarting(const ValidationTest& /*test*/) {}
    virtual void TestFinished(const ValidationTest& /*test*/, bool /*passed*/) {}
};

struct ValidationTest {
    const char* Name;                 // "ValidateEmptySource", ...
    int Number;                       // the number in failure messages; 0 for none
    bool (*Run)(ValidationHost& host);
};

inline constexpr int ValidationTestCount = 12;

// The tests in the order they run.
const std::array<ValidationTest, ValidationTestCount>& ValidationTests();

// Runs the tests in order against SelectedFunction and stops at the first that fails; true only
// when all passed. Errors raised where a test has no handler of its own (processor faults of the
// candidate included) pass out to the caller.
bool RunValidationSuite(ValidationHost& host);

// Calls SelectedFunction once more on s into a fresh result (discarded), then, when the box is
// ticked, shows "Function failed in Validate<n> String: <s up to its first zero byte>".
void ReportValidationFailure(ValidationHost& host, CountedString s, int testNumber);

// The tests, in their order.
bool ValidateEmptySource(ValidationHost& host);       // 1
bool ValidateLengthField(ValidationHost& host);       // 2
bool ValidateSingleBytes(ValidationHost& host);       // 3
bool ValidateBytePairs(ValidationHost& host);         // 4
bool ValidateByteTriples(ValidationHost& host);       // 5
bool ValidateGrowingRun(ValidationHost& host);        // 6
bool ValidateGrowingTriples(ValidationHost& host);    // 7
bool ValidateRandomSuffixes(ValidationHost& host);    // 9
bool ValidateIsolatedByte(ValidationHost& host);      // 10
bool ValidateReferenceCounts(ValidationHost& host);   // no number, never reports
bool ValidateTerminator(ValidationHost& host);        // 11
bool ValidateResultOverrun(ValidationHost& host);     // 13

// Source and candidate result of the length-field test; they keep the last run's strings.
extern CountedString LengthTestSource;
extern CountedString LengthTestResult;
// Releases both; called when the main window's module finishes.
void ReleaseValidationStrings();

// The pseudo-random generator of the random-suffix test: seed := seed * 134775813 + 1
// (mod 2^32), value := upper 32 bits of seed * range, so 0 <= value < range.
extern std::uint32_t ValidationRandomSeed;
std::uint32_t ValidationRandom(std::uint32_t range);

}  // namespace casewright
