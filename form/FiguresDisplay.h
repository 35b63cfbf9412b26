// What the window shows of the benchmarks beyond their scores: the last benchmarked candidate's
// per-call figures, the figures of every result line of this session (for its tooltip), and
// the warnings about the conditions the current run measures under.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace casewright {

class FiguresDisplay {
public:
    // The figures of the candidate benchmarked last; empty before the first.
    const std::string& Last() const { return last_; }
    // A candidate's figures, shown as the last ones and kept for its report line. A line that
    // occurs more than once (the same scores again) keeps the latest figures.
    void Show(const std::string& reportLine, std::string figures);
    // The figures kept for a report line; empty when the line has none.
    std::string OfLine(const std::string& reportLine) const;

    // A note in the status line in place of the figures, kept for no line: what a command
    // has to say beyond its report lines (how many passed, an error of the analysis).
    const std::string& Status() const { return status_; }
    void ShowStatus(std::string text);
    // Kept as the tooltip of a report line without showing it (a validation's reason).
    void KeepForLine(const std::string& reportLine, std::string text);

    const std::vector<std::string>& Warnings() const { return warnings_; }
    // Replaces the warnings; OnWarnings runs only when they differ from those shown.
    void SetWarnings(std::vector<std::string> warnings);

    // After Show, with its figures.
    std::function<void(const std::string&)> OnFigures;
    std::function<void()> OnWarnings;
    // After ShowStatus, with its text.
    std::function<void(const std::string&)> OnStatus;

private:
    std::string last_;
    std::string status_;
    std::unordered_map<std::string, std::string> byLine_;
    std::vector<std::string> warnings_;
};

}  // namespace casewright
