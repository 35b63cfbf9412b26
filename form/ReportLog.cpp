#include "form/ReportLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "form/MainForm.h"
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

[[noreturn]] void FileError(const char* what, const std::string& path, int error) {
    throw Error(std::string(what) + " \"" + path + "\". " + std::strerror(error));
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

// Writes all of content to the descriptor; false with errno set on failure.
bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Puts content in place of the file at path: a temporary file beside it is written, flushed to
// the disk and renamed over it, so readers see the old or the new content, never a part.
void ReplaceFileContent(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> sequence{0};
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = directory + "." + base + ".tmp." + std::to_string(::getpid()) + "." +
                    std::to_string(sequence++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) FileError("Cannot create file", path, errno);
    }
    if (fd < 0) FileError("Cannot create file", path, EEXIST);

    struct stat former{};
    if (::stat(path.c_str(), &former) == 0) ::fchmod(fd, former.st_mode & 07777);

    int error = 0;
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        FileError("Cannot create file", path, error);
    }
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        FileError("Cannot open file", path, errno);
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            FileError("Cannot open file", path, error);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);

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

void WriteResultFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    ReplaceFileContent(path, content);
}

void WriteReportFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) content += "\r\n";
        content += lines[i];
    }
    ReplaceFileContent(path, content);
}

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind) {
    AppendResultBlock(form, fileName, kind,
                      CurrentResultEnvironment(form.Host().ExecutableFileName()));
}

void AppendResultBlock(TMainForm& form, const std::string& fileName, ResultKind kind,
                       const ResultEnvironment& environment) {
    if (!form.ResultFileLines) form.ResultFileLines = std::make_unique<std::vector<std::string>>();
    std::vector<std::string>& lines = *form.ResultFileLines;
    lines = ReadResultFile(fileName);
    lines.push_back(ResultHeaderLine(kind, environment));
    lines.push_back(ResultEnvironmentLine(kind, environment));
    const auto& report = form.ReportRichEdit.Lines();
    lines.insert(lines.end(), report.begin(), report.end());
    lines.emplace_back();
    WriteResultFile(fileName, lines);
}

}  // namespace casewright
