// The report's line formats, the result files that Validate All and Benchmark All append a
// block to, and the text file writer of Save.
#pragma once

#include <string>
#include <vector>

namespace casewright {

class TMainForm;

// Report lines: fields joined by one TAB each.
std::string ValidationLine(const std::string& name, const std::string& digit, bool passed);
std::string BenchmarkLine(const std::string& name, const std::string& digit, int bench1,
                          int bench2, int total);
std::string BenchmarkFailureLine(const std::string& name, const std::string& digit);
std::string AlignmentListingLine(const std::string& name, const std::string& digit);

enum class ResultKind { Validation, Benchmark };

// What a block's two header lines describe.
struct ResultEnvironment {
    std::string Date;              // the local date, short format of the locale (%x)
    std::string Time;              // the local time, long format of the locale (%X)
    std::string ExecutableName;    // without directory
    std::string ProgramVersion;
    std::string CompilerSettings;  // "O+,Q-,R-"
    std::string OsDescription;
    std::string CpuDescription;
    std::string MemoryManagerName;  // the string memory manager, when not the default one
};

// The current date and time, the executable's name from its path, and the system texts.
ResultEnvironment CurrentResultEnvironment(const std::string& executablePath);

// [date time] Running "exe" validation version v with compiler settings: "s".
std::string ResultHeaderLine(ResultKind kind, const ResultEnvironment& environment);
// OS: "os". CPU :"cpu".   (benchmark: CPU :"cpu / cpu".) With a memory manager other than the
// default one, followed by  Memory manager: "name".
std::string ResultEnvironmentLine(ResultKind kind, const ResultEnvironment& environment);

// The lines of a text file; a line ends at CR, LF or CR LF, and a final break adds no empty
// line. A file that does not exist gives no lines; one that cannot be read raises an Error
// naming it.
std::vector<std::string> ReadResultFile(const std::string& path);
// Replaces the file with the lines, each followed by CR LF, as ReplaceFile (platform/Files.h)
// does: through a symbolic link, refused when the file is read-only, and the former file whole
// after any failure or kill; the Error names the file.
void WriteResultFile(const std::string& path, const std::vector<std::string>& lines);
// The report as Save writes it: the lines separated by CR LF, replaced the same way.
void WriteReportFile(const std::string& path, const std::vector<std::string>& lines);

// Appends one block to the result file: the file's lines, the header line, the environment
// line, every report line and one empty line, through the form's ResultFileLines. The file is
// held locked from the read to the replacement, so another run appending at the same time
// waits (up to a minute, then its Error names the file) and keeps this block.
void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind);
// The same with the environment given (tests and callers that already have it).
void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind,
                       const ResultEnvironment& environment);

}  // namespace casewright
