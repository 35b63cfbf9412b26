// The report's outputs: the block a run appends to its result file, the text file Save writes
// and the print job of Print; and the file types Save offers, each with its writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "form/ResultWriter.h"
#include "form/Toolkit.h"

namespace casewright {

// The block of a result file: the header line and the environment line of the kind, every line
// and one empty line, each followed by CR LF, added at the end of the file as AppendFile
// (platform/Files.h) adds it: the earlier lines keep their text (where the file is replaced,
// their breaks are written as CR LF; a last line without a break gets one), the file stays the
// same file (owner, group, mode, extended attributes, hard links), and its size does not matter
// to the memory used. Another run appending at the same
// time waits (up to a minute, then its Error names the file) and keeps this block. `buffer`
// holds the block's lines meanwhile (the form's ResultFileLines).
class ResultFileBlock : public ResultWriter {
public:
    ResultFileBlock(std::string path, ResultKind kind, std::vector<std::string>& buffer);
    void Write(const ResultRecord& record) override;

private:
    std::string path_;
    ResultKind kind_;
    std::vector<std::string>& buffer_;
};

// Save's text: the lines separated by CR LF, no header, replacing the file as ReplaceFile
// (platform/Files.h) does.
class ReportTextFile : public ResultWriter {
public:
    explicit ReportTextFile(std::string path);
    void Write(const ResultRecord& record) override;

private:
    std::string path_;
};

// Print's pages: the lines as the pane formats them, as one print job of the toolkit.
class ReportPrintJob : public ResultWriter {
public:
    ReportPrintJob(Toolkit& toolkit, std::string documentTitle);
    void Write(const ResultRecord& record) override;

private:
    Toolkit& toolkit_;
    std::string documentTitle_;
};

// A file type of the save dialog and the writer of a file of that type.
struct SaveFormat {
    SaveFileFilter Filter;
    std::unique_ptr<ResultWriter> (*MakeWriter)(const std::string& path);
};
// The types Save offers, in the dialog's order: "Text files (*.txt)", *.TXT.
const std::vector<SaveFormat>& SaveFormats();

}  // namespace casewright
