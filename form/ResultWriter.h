// One interface for every output of the report: the result file's block, Save's text and
// Print's pages each implement it, and a further format is one more implementation.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form/ReportLog.h"

namespace casewright {

// What a writer receives: the report's lines in pane order and the environment record of the
// run and machine they come from. The record is taken when a writer first asks for it (its
// date and time are that moment's): the machine texts read the processor and may start a
// thread per processor, which outputs that carry no record (Save's text, Print's pages) need
// not do.
class ResultRecord {
public:
    // The record is the one given.
    ResultRecord(const std::vector<std::string>& lines, ResultEnvironment environment)
        : lines_(lines), environment_(std::move(environment)) {}
    // The record is taken by `take` at the first call of Environment().
    ResultRecord(const std::vector<std::string>& lines, std::function<ResultEnvironment()> take)
        : lines_(lines), take_(std::move(take)) {}

    const std::vector<std::string>& Lines() const { return lines_; }
    const ResultEnvironment& Environment() const {
        if (!environment_) environment_ = take_();
        return *environment_;
    }

private:
    const std::vector<std::string>& lines_;
    std::function<ResultEnvironment()> take_;
    mutable std::optional<ResultEnvironment> environment_;
};

// An output of the report. Write raises an Error carrying the message the window shows (for a
// file: one that names it); a writer that fails leaves its former output whole.
class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void Write(const ResultRecord& record) = 0;
};

}  // namespace casewright
