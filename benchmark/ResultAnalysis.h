// Analysis of the report's lines: sorting by total, removing repeated results of a candidate,
// the largest run-to-run and alignment spreads, and the check of the copies' entry offsets.
//
// Lines without a TAB can only be text the user typed. They have no name, digit or value:
// the sort fails on them as on any line whose value is not a number, the spread walks never
// pair them, Clean Results keeps them all, and Align Check neither collects nor flags them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace casewright {

class TMainForm;

inline constexpr double SpreadYellowAbove = 2.0;
inline constexpr double SpreadRedAbove = 5.0;

// 1-based position of the first `c` in s; 0 when s is empty or lacks it.
int CharPos(char c, std::string_view s);

// Fields of a report line.
bool HasTab(std::string_view line);
std::string_view LineName(std::string_view line);       // before the first TAB; "" without one
std::string_view LineBaseName(std::string_view line);   // name without its last two characters
std::optional<char> LineCopyLetter(std::string_view line);  // last character of the name
std::string_view LineDigit(std::string_view line);      // the character after the first TAB
std::string_view LineValueText(std::string_view line);  // after the last TAB; "" without one
std::string_view SpreadValueText(std::string_view line);  // first five characters of the value

// Decimal number in the locale's decimal separator, blanks around it allowed; none when the
// text is not a number.
std::optional<double> ReadDecimal(std::string_view text);
// The sort value; Error "'<text>' is not a valid floating point value" when it is not a number.
double SortValue(std::string_view line);
// The spread value; 0 when it is not a number.
double SpreadValue(std::string_view line);
// 100 * |a - b| / ((a + b) / 2); a zero sum raises the floating-point error of the division
// ("Floating point division by zero", or "Invalid floating point operation" for 0 / 0).
double Spread(double a, double b);
// One decimal in the locale's decimal separator, e.g. "2.5".
std::string FormatPercentage(double value);

void SortResults(TMainForm& form);
void ShowSpread(TMainForm& form);
void ShowAlignmentSpread(TMainForm& form);
void RemoveDuplicateResults(TMainForm& form);
void CleanResultsButtonClick(TMainForm& form);
void AlignCheckButtonClick(TMainForm& form);
void MaxSpreadBenchPercentageEditClick(TMainForm& form);

}  // namespace casewright
