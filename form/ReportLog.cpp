#include "form/ReportLog.h"

#include <ctime>

#include "form/MainForm.h"
#include "platform/Files.h"
#include "platform/Error.h"
#include "strings/MemoryManager.h"
#include "sysinfo/SystemInfoUnit.h"

namespace casewright {

namespace {

constexpr char Tab = '\t';

std::string Join(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) line += Tab;
        line += field;
        first = false;
    }
    return line;
}

std::string TimeText(const std::tm& local, const char* format) {
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lines of a text: a line ends at CR, at LF or at CR LF; a final break adds no empty line.
std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r' && content[i] != '\n') continue;
        lines.push_back(content.substr(start, i - start));
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < content.size()) lines.push_back(content.substr(start));
    return lines;
}

// Each line followed by CR LF.
std::string ResultFileText(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string content;
    content.reserve(size);
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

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
    return Join({name, digit, "Failed", "9999", "9999"});
}

std::string AlignmentListingLine(const std::string& name, const std::string& digit) {
    return Join({name, digit});
}

ResultEnvironment CurrentResultEnvironment(const std::string& executablePath) {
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
    ReplaceFile(path, ResultFileText(lines));
}

void WriteReportFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) content += "\r\n";
        content += lines[i];
    }
    ReplaceFile(path, content);
}

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind) {
    AppendResultBlock(form, fileName, kind,
                      CurrentResultEnvironment(form.Host().ExecutableFileName()));
}

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind,
                       const ResultEnvironment& environment) {
    if (!form.ResultFileLines) form.ResultFileLines = std::make_unique<std::vector<std::string>>();
    std::vector<std::string>& lines = *form.ResultFileLines;
    // Under the file's lock from the read to the replacement, so that another run appending to
    // the same file at the same time waits and then appends to this block.
    UpdateFile(fileName, [&](std::string former) {
        lines = SplitLines(former);
        former = std::string();
        lines.push_back(ResultHeaderLine(kind, environment));
        lines.push_back(ResultEnvironmentLine(kind, environment));
        const auto& report = form.ReportRichEdit.Lines();
        lines.insert(lines.end(), report.begin(), report.end());
        lines.emplace_back();
        return ResultFileText(lines);
    });
}

}  // namespace casewright
