// The reader of result files, beside their writer (ResultFileBlock, form/ResultWriters.h): a
// file's blocks read back, each with what its header line and environment line say and its
// report lines in the formats of form/ReportLine.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/ReportLog.h"
#include "platform/Error.h"

namespace casewright {

// One report line read back: text the user typed (no TAB), an alignment listing (name, digit),
// a verdict (Passed or Failed), a benchmark's failure line or its scores.
struct ReportLineRecord {
    enum class Form { Text, Listing, Verdict, BenchmarkFailure, Scores };
    Form Is = Form::Text;
    std::string Name;
    std::string Digit;
    bool Passed = false;              // of a verdict
    int Bench1 = 0, Bench2 = 0;       // of scores
    long long Total = 0;              // of scores
};

// One block read back. Environment: what the two lines say, its Date holding the date and the
// time as the header line gives them and Time empty (the locale's formats cannot be told apart
// there). HeaderLine: the header's line number in the file, from 1. Text: the block's lines from
// its header to its last report line, each followed by LF, by which a block is known.
struct ResultBlockRecord {
    ResultKind Kind = ResultKind::Validation;
    ResultEnvironment Environment;
    std::vector<ReportLineRecord> Lines;
    std::size_t HeaderLine = 0;
    std::string Text;
};

// Why a text is not read: Foreign, it is no result file at all; Damaged, a block of it is not as
// the writer writes one (Line says where, from 1); OutOfRange, a score beyond an int (Line
// too). Reason() says what without the line.
class ResultFileError : public Error {
public:
    enum class Fault { Foreign, Damaged, OutOfRange };
    ResultFileError(Fault fault, std::size_t line, std::string reason)
        : Error(line ? "line " + std::to_string(line) + ": " + reason : reason),
          fault_(fault), line_(line), reason_(std::move(reason)) {}
    Fault Kind() const { return fault_; }
    std::size_t Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

private:
    Fault fault_;
    std::size_t line_;
    std::string reason_;
};

// A report line; `number` is its line number for the errors.
ReportLineRecord ReadReportLineRecord(std::string_view line, std::size_t number);

// The blocks of a result file of `kind`, in file order. A block is its header line, the
// environment line, the report's lines and one empty line; the report may hold empty lines of
// its own (text the user typed), so a block ends at an empty line that the next header or the
// end of the file follows. Lines end at CR, LF or CR LF.
std::vector<ResultBlockRecord> ReadResultBlocks(const std::string& text, ResultKind kind);

}  // namespace casewright
