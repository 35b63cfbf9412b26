/*
 * Sends the report's lines to a result file, a text file or the printer through one Write
 * interface. Only the result file's block asks the record for its environment, so the other two
 * never cause it to be taken.
 */
#include "form/ResultWriters.h"

#include "form/ReportLine.h"
#include "platform/Files.h"

namespace casewright {

ResultFileBlock::ResultFileBlock(std::string path, ResultKind kind, std::vector<std::string>& buffer)
    : path_(std::move(path)), kind_(kind), buffer_(buffer) {}

void ResultFileBlock::Write(const ResultRecord& record) {
    const ResultEnvironment& environment = record.Environment();
    // The buffer must not be the record's own list of lines, since clearing it would empty the
    // report before it is copied.
    buffer_.clear();
    buffer_.push_back(ResultHeaderLine(kind_, environment));
    buffer_.push_back(ResultEnvironmentLine(kind_, environment));
    buffer_.insert(buffer_.end(), record.Lines().begin(), record.Lines().end());
    // The empty line separates this block from the next one appended.
    buffer_.emplace_back();
    // Under the file's lock, so that another run appending to the same file at the same time
    // waits and then appends behind this block.
    AppendFile(path_, JoinLines(buffer_, LineBreaks::AfterEach), "\r\n");
}

ReportTextFile::ReportTextFile(std::string path) : path_(std::move(path)) {}

void ReportTextFile::Write(const ResultRecord& record) {
    ReplaceFile(path_, JoinLines(record.Lines(), LineBreaks::Between));
}

ReportPrintJob::ReportPrintJob(Toolkit& toolkit, std::string documentTitle)
    : toolkit_(toolkit), documentTitle_(std::move(documentTitle)) {}

void ReportPrintJob::Write(const ResultRecord& record) {
    toolkit_.PrintReport(record.Lines(), documentTitle_);
}

const std::vector<SaveFormat>& SaveFormats() {
    // Built once and kept, so the returned reference stays valid; the lambda captures nothing,
    // which lets it convert to MakeWriter's plain function pointer.
    static const std::vector<SaveFormat> formats = {
        {{"Text files (*.txt)", "*.TXT"},
         [](const std::string& path) -> std::unique_ptr<ResultWriter> {
             return std::make_unique<ReportTextFile>(path);
         }},
    };
    return formats;
}

}  // namespace casewright
