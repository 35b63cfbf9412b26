/*
 * Collects the date, time and system texts that describe a run and appends the report to a result
 * file under them. The shorter AppendResultBlock takes the environment at the moment of the call
 * and forwards to the longer one, which hands the form's lines and buffer to a ResultFileBlock.
 * That writer in turn calls the two header-line functions here.
 */
#include "form/ReportLog.h"

#include <ctime>

#include "form/MainForm.h"
#include "form/ReportLine.h"
#include "form/ResultWriters.h"
#include "platform/Files.h"
#include "platform/Error.h"
#include "strings/MemoryManager.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

std::string TimeText(const std::tm& local, const char* format) {
    char text[128];
    // strftime returns 0 when the text does not fit and leaves the array unspecified; building
    // from the length then gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ResultEnvironment CurrentResultEnvironment(const std::string& executablePath) {
    // One clock reading serves both date and time, so they cannot fall on different sides of
    // midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ResultEnvironment environment;
    environment.Date = TimeText(local, "%x");
    environment.Time = TimeText(local, "%X");
    environment.ExecutableName = BaseName(executablePath);
    environment.ProgramVersion = StringBytes(ProgramVersionText().Get());
    environment.CompilerSettings = StringBytes(CompilerSettingsText().Get());
    environment.OsDescription = StringBytes(OsVersionText().Get());
    environment.CpuDescription = StringBytes(CpuDescriptionText().Get());
    environment.MemoryManagerName = ChosenMemoryManagerName();
    return environment;
}

std::string ResultHeaderLine(ResultKind kind, const ResultEnvironment& e) {
    const char* run = kind == ResultKind::Validation ? "validation" : "benchmark";
    return "[" + e.Date + " " + e.Time + "] Running \"" + e.ExecutableName + "\" " + run +
           " version " + e.ProgramVersion + " with compiler settings: \"" + e.CompilerSettings +
           "\".";
}

std::string ResultEnvironmentLine(ResultKind kind, const ResultEnvironment& e) {
    // A benchmark block names the same processor twice, separated by a slash; a validation block
    // names it once.
    const std::string cpu = kind == ResultKind::Validation
                                ? e.CpuDescription
                                : e.CpuDescription + " / " + e.CpuDescription;
    std::string line = "OS: \"" + e.OsDescription + "\". CPU :\"" + cpu + "\".";
    if (!e.MemoryManagerName.empty()) line += " Memory manager: \"" + e.MemoryManagerName + "\".";
    return line;
}

std::vector<std::string> ReadResultFile(const std::string& path) {
    return SplitLines(ReadFileContent(path));
}

void WriteResultFile(const std::string& path, const std::vector<std::string>& lines) {
    ReplaceFile(path, JoinLines(lines, LineBreaks::AfterEach));
}

void CheckResultFileWritable(const std::string& path) { CheckFileWritable(path); }

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind) {
    AppendResultBlock(form, fileName, kind,
                      CurrentResultEnvironment(form.Host().ExecutableFileName()));
}

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind,
                       const ResultEnvironment& environment) {
    // FormCreate makes this buffer as one of its last steps; creating it here as well keeps the
    // dereference below valid when it is absent.
    if (!form.ResultFileLines) form.ResultFileLines = std::make_unique<std::vector<std::string>>();
    // The record only refers to the lines. Building it inside the call keeps even a temporary list
    // alive until Write returns.
    ResultFileBlock(fileName, kind, *form.ResultFileLines)
        .Write(ResultRecord(form.ReportRichEdit.Lines(), environment));
}

}  // namespace casewright
