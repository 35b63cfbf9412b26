/*
 * Reads a result file's text back into blocks and checks each line against the formats the writer
 * uses. ReadResultBlocks takes a block's header and environment line, looks ahead for its closing
 * empty line, and only then passes the lines between to ReadReportLineRecord. The first fault
 * throws a ResultFileError, so a caller gets either all the blocks or none.
 */
#include "form/ResultFileReader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <regex>

#include "form/ReportLine.h"
#include "platform/Text.h"

namespace casewright {

namespace {

using Fault = ResultFileError::Fault;

// Being noreturn, it can end a function that returns a value, as in ReadReportLineRecord.
[[noreturn]] void Damaged(std::size_t line, const std::string& why) { throw ResultFileError(Fault::Damaged, line, why); }

// A score as BenchmarkLine writes it: digits only.
std::optional<long long> Whole(const std::string& text) {
    // Eighteen digits always fit a long long, so stoll cannot overflow. A longer number gives
    // none, and its line is then reported as damaged rather than out of range.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

bool IsDigitText(std::string_view digit) {
    return digit.size() == 1 && std::string_view("0123456789ABCDEF").find(digit[0]) != std::string_view::npos;
}

// Whole accepts no sign, so a value is never negative and only the upper bound needs a test.
void CheckScore(std::size_t number, const char* what, long long value, long long high) {
    if (value <= high) return;
    throw ResultFileError(Fault::OutOfRange, number,
                          std::string("its ") + what + " " + std::to_string(value) + " is out of range (0 to " +
                              std::to_string(high) + ")");
}

// The header line (ResultHeaderLine): the date and time, the kind and the version read back.
bool ReadHeader(const std::string& line, std::string& kind, ResultEnvironment& into) {
    static const std::regex header(
        R"re(\[(.*)\] Running "(.*)" (validation|benchmark) version (.*) with compiler settings: "(.*)"\.)re");
    std::smatch m;
    // Leaves the outputs untouched and throws nothing, since the caller decides whether a mismatch
    // means a foreign text or a damaged block.
    if (!std::regex_match(line, m, header)) return false;
    into.Date = m[1];
    into.ExecutableName = m[2];
    kind = m[3];
    into.ProgramVersion = m[4];
    into.CompilerSettings = m[5];
    return true;
}

// The environment line (ResultEnvironmentLine).
void ReadEnvironment(const std::string& line, ResultKind kind, std::size_t number, ResultEnvironment& into) {
    // The processor's text is the shortest that leaves a well-formed rest, so that a memory
    // manager's part is not taken for the end of it.
    static const std::regex environment(R"re(OS: "(.*)"\. CPU :"(.*?)"\.(?: Memory manager: "(.*)"\.)?)re");
    std::smatch m;
    if (!std::regex_match(line, m, environment)) Damaged(number, "the second line of a block is no environment line");
    std::string cpu = m[2];
    if (kind == ResultKind::Benchmark) {
        // The benchmark line gives the processor twice: "cpu / cpu".
        if (cpu.size() >= 3 && cpu.size() % 2 == 1) {
            // A doubled text has length 2 * half + 3. For "X1 / X1" that is 7, so half is 2: " / "
            // stands at index 2, the halves at 0 and 5 match, and "X1" remains. A text that is not
            // doubled stays as it is.
            const std::size_t half = (cpu.size() - 3) / 2;
            if (cpu.compare(half, 3, " / ") == 0 && cpu.compare(0, half, cpu, half + 3, half) == 0) cpu.resize(half);
        }
    }
    into.OsDescription = m[1];
    into.CpuDescription = cpu;
    if (m[3].matched) into.MemoryManagerName = m[3].str();
}

// A header line, or a line that was meant to be one: "[date] Running "...".
bool LooksLikeHeader(const std::string& line) {
    // Looser than ReadHeader on purpose of the search for block ends: a header with a broken tail
    // is still noticed, and not read as a report line.
    return !line.empty() && line[0] == '[' && line.find("] Running \"") != std::string::npos;
}

}  // namespace

ReportLineRecord ReadReportLineRecord(std::string_view line, std::size_t number) {
    ReportLineRecord record;
    // The record keeps nothing of typed text; the words themselves survive only in the block's
    // Text.
    if (!HasTab(line)) return record;
    const std::vector<std::string> f = SplitText(line, '\t');
    if (f[0].empty() || !IsDigitText(f[1])) Damaged(number, "a report line without a candidate name and alignment digit");
    record.Name = LineName(line);
    record.Digit = LineDigit(line);
    if (f.size() == 2) {
        record.Is = ReportLineRecord::Form::Listing;
        return record;
    }
    if (f.size() == 3 && (f[2] == "Passed" || f[2] == "Failed")) {
        record.Is = ReportLineRecord::Form::Verdict;
        record.Passed = f[2] == "Passed";
        return record;
    }
    if (f.size() == 5 && f[2] == "Failed" && f[3] == "9999" && f[4] == "9999") {
        record.Is = ReportLineRecord::Form::BenchmarkFailure;
        return record;
    }
    if (f.size() == 5) {
        // All three must be plain digits; a sign or a decimal separator in one of them sends the
        // line on to the error below.
        const auto one = Whole(f[2]), two = Whole(f[3]), total = Whole(f[4]);
        if (one && two && total) {
            // Each score must fit an int, but their total may reach twice that, 4294967294 with a
            // 32-bit int, which is why Total is a long long.
            constexpr long long most = std::numeric_limits<int>::max();
            CheckScore(number, "Bench1 score", *one, most);
            CheckScore(number, "Bench2 score", *two, most);
            CheckScore(number, "total score", *total, 2 * most);
            record.Is = ReportLineRecord::Form::Scores;
            record.Bench1 = static_cast<int>(*one);
            record.Bench2 = static_cast<int>(*two);
            record.Total = *total;
            return record;
        }
    }
    Damaged(number, "a report line of no known format");
}

std::vector<ResultBlockRecord> ReadResultBlocks(const std::string& text, ResultKind kind) {
    const std::vector<std::string> lines = SplitLines(text);
    const std::string wanted = kind == ResultKind::Validation ? "validation" : "benchmark";
    std::string found;
    ResultEnvironment first;
    if (lines.empty() || !ReadHeader(lines[0], found, first))
        throw ResultFileError(Fault::Foreign, 0, "its first line is no result block header");
    std::vector<ResultBlockRecord> blocks;
    std::size_t i = 0;
    while (i < lines.size()) {
        ResultBlockRecord& block = blocks.emplace_back();
        // Blocks after the first start at a line that passed LooksLikeHeader, so a failure here
        // means a header that begins well but does not match in full.
        if (!ReadHeader(lines[i], found, block.Environment)) Damaged(i + 1, "a damaged header line");
        if (found != wanted) Damaged(i + 1, "a " + found + " block in a " + wanted + " result file");
        if (i + 1 >= lines.size()) Damaged(i + 1, "the block ends after its header line");
        block.Kind = kind;
        block.HeaderLine = i + 1;
        ReadEnvironment(lines[i + 1], kind, i + 2, block.Environment);
        // Starting right after the environment line allows a block without report lines.
        std::size_t end = i + 2;  // the block's closing empty line
        for (;; ++end) {
            if (end >= lines.size()) Damaged(lines.size(), "the block has no closing empty line (the file is cut off)");
            if (LooksLikeHeader(lines[end])) Damaged(end + 1, "a header line inside a block (the block before it is cut off)");
            // An empty line followed by ordinary text belongs to the report. After header and
            // environment line, the lines "", "note", "" and a new header make the second empty
            // line the closing one.
            if (lines[end].empty() && (end + 1 == lines.size() || LooksLikeHeader(lines[end + 1]))) break;
        }
        for (std::size_t k = i + 2; k < end; ++k) block.Lines.push_back(ReadReportLineRecord(lines[k], k + 1));
        // LF is used whatever break the file had, so a block has the same Text in a CR LF file as
        // in an LF file.
        for (std::size_t k = i; k < end; ++k) block.Text += lines[k] + "\n";
        i = end + 1;
    }
    return blocks;
}

}  // namespace casewright
