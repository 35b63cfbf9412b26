/*
 * Builds the report's TAB-joined lines and takes them apart again. Formatting goes through Join;
 * the field readers search for the first or last TAB and return views into the caller's text,
 * which must outlive them. ReadDecimal turns a value's text into a number, and its callers differ
 * when it finds none: SortValue raises, SpreadValue gives 0 and IsBenchmarkResult answers false.
 * SplitLines and JoinLines convert between a whole text and its lines.
 */
#include "form/ReportLine.h"

#include <charconv>
#include <clocale>
#include <initializer_list>

#include "platform/Error.h"

namespace casewright {

namespace {

constexpr char Tab = '\t';

std::string Join(std::initializer_list<std::string> fields) {
    std::string line;
    // A flag rather than a test for an empty line, so an empty first field still gets its TAB and
    // later fields keep their places.
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) line += Tab;
        line += field;
        first = false;
    }
    return line;
}

// The view can point into the C library's own locale data, which a later setlocale or localeconv
// call may change, so it is fetched anew for each number and not kept.
std::string_view DecimalSeparator() {
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions && conventions->decimal_point ? conventions->decimal_point : ".";
    return *point ? std::string_view(point) : std::string_view(".");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ValidationLine(const std::string& name, const std::string& digit, bool passed) {
    return Join({name, digit, passed ? "Passed" : "Failed"});
}

std::string BenchmarkLine(const std::string& name, const std::string& digit, int bench1,
                          int bench2, int total) {
    return Join({name, digit, std::to_string(bench1), std::to_string(bench2),
                 std::to_string(total)});
}

std::string BenchmarkFailureLine(const std::string& name, const std::string& digit) {
    // The numeric last field lets IsBenchmarkResult accept a failure line, which then sorts by
    // 9999.
    return Join({name, digit, "Failed", "9999", "9999"});
}

std::string AlignmentListingLine(const std::string& name, const std::string& digit) {
    return Join({name, digit});
}

int CharPos(char c, std::string_view s) {
    const auto at = s.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool HasTab(std::string_view line) { return CharPos(Tab, line) != 0; }

std::string_view LineName(std::string_view line) {
    const int tab = CharPos(Tab, line);
    // The position counts from 1, so the name is one character shorter: for a TAB at position 4 it
    // is the first 3.
    return tab == 0 ? std::string_view() : line.substr(0, static_cast<std::size_t>(tab - 1));
}

std::string_view LineBaseName(std::string_view line) {
    const std::string_view name = LineName(line);
    // A name of one or two characters has no base name; without the test the subtraction would
    // wrap below zero.
    return name.size() < 3 ? std::string_view() : name.substr(0, name.size() - 2);
}

std::optional<char> LineCopyLetter(std::string_view line) {
    const std::string_view name = LineName(line);
    if (name.empty()) return std::nullopt;
    return name.back();
}

std::string_view LineDigit(std::string_view line) {
    const int tab = CharPos(Tab, line);
    if (tab == 0) return {};
    // The 1-based TAB position is also the 0-based index of the next character. When the TAB ends
    // the line, substr starts at the end and gives an empty view.
    return line.substr(static_cast<std::size_t>(tab), 1);
}

std::string_view LineValueText(std::string_view line) {
    const auto tab = line.rfind(Tab);
    return tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
}

std::string_view SpreadValueText(std::string_view line) { return LineValueText(line).substr(0, 5); }

// Copies the number into a canonical form with '.' as separator, because from_chars ignores the
// locale. With a comma as separator, " -1,5e2 " becomes "-1.5e2" and gives -150.
std::optional<double> ReadDecimal(std::string_view text) {
    const std::string_view separator = DecimalSeparator();
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string canonical;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
    int digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        canonical += text[i++];
        ++digits;
    }
    if (text.substr(i, separator.size()) == separator) {
        i += separator.size();
        canonical += '.';
        while (i < text.size() && IsDigit(text[i])) {
            canonical += text[i++];
            ++digits;
        }
    }
    // Digits on both sides of the separator count together, so "5." and ".5" pass while a lone
    // sign or separator does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        canonical += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
        int exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            canonical += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return std::nullopt;

    const char* first = canonical.data();
    // from_chars takes a leading minus but no plus. At least one digit was copied, so there is a
    // character to look at.
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, canonical.data() + canonical.size(), value);
    // A well-formed number beyond a double's range, such as 1e999, also ends here as none.
    if (error != std::errc() || end != canonical.data() + canonical.size()) return std::nullopt;
    return value;
}

double SortValue(std::string_view line) {
    const std::string_view text = LineValueText(line);
    const std::optional<double> value = HasTab(line) ? ReadDecimal(text) : std::nullopt;
    if (!value) {
        // Without a TAB the value text is empty, so the message quotes the whole line instead.
        const std::string shown(HasTab(line) ? text : line);
        throw Error("'" + shown + "' is not a valid floating point value");
    }
    return *value;
}

double SpreadValue(std::string_view line) {
    return ReadDecimal(SpreadValueText(line)).value_or(0.0);
}

bool IsBenchmarkResult(std::string_view line) {
    int tabs = 0;
    for (char c : line) tabs += c == Tab;
    return tabs == 4 && ReadDecimal(LineValueText(line)).has_value();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair so that it does not end a second, empty line:
        // "a\r\n\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, LineBreaks breaks) {
    std::size_t size = 0;
    // Two more per line for CR LF; with Between this reserves one break too many, which is
    // harmless.
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (breaks == LineBreaks::Between && i > 0) text += "\r\n";
        text += lines[i];
        if (breaks == LineBreaks::AfterEach) text += "\r\n";
    }
    return text;
}

}  // namespace casewright
