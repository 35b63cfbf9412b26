// A report line: the formats the commands add to the report, the fields the analysis reads
// back from it, and the text of a list of lines as the files hold it.
//
// Fields are joined by one TAB each. Lines without a TAB can only be text the user typed: they
// have no name, digit or value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casewright {

// The formats: name TAB digit TAB Passed|Failed; name TAB digit TAB score 1 TAB score 2 TAB
// total; name TAB digit TAB Failed TAB 9999 TAB 9999; name TAB digit.
std::string ValidationLine(const std::string& name, const std::string& digit, bool passed);
std::string BenchmarkLine(const std::string& name, const std::string& digit, int bench1,
                          int bench2, int total);
std::string BenchmarkFailureLine(const std::string& name, const std::string& digit);
std::string AlignmentListingLine(const std::string& name, const std::string& digit);

// 1-based position of the first `c` in s; 0 when s is empty or lacks it.
int CharPos(char c, std::string_view s);

// The fields.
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
// Whether the line is a benchmark's outcome, the only lines the sort and the spreads read: five
// fields, the last a number (a result line or a failure line). Validation lines, Align Check's
// listing lines and typed text are not.
bool IsBenchmarkResult(std::string_view line);

// The lines of a text: a line ends at CR, at LF or at CR LF; a final break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);
// The lines as one text with CR LF: after every line (a result file), or only between them
// (Save's text).
enum class LineBreaks { AfterEach, Between };
std::string JoinLines(const std::vector<std::string>& lines, LineBreaks breaks);

}  // namespace casewright
