/*
 * Holds the texts shown beside the scores and passes changes on through callbacks that may be
 * empty. Where a change is announced, the member is stored first, so a handler that reads the
 * object back finds the new value.
 */
#include "form/FiguresDisplay.h"

namespace casewright {

void FiguresDisplay::Show(const std::string& reportLine, std::string figures) {
    last_ = std::move(figures);
    // Copies from last_ because figures has already been moved from. The assignment replaces an
    // earlier text of the same line, also one left by KeepForLine.
    byLine_[reportLine] = last_;
    if (OnFigures) OnFigures(last_);
}

void FiguresDisplay::ShowStatus(std::string text) {
    status_ = std::move(text);
    if (OnStatus) OnStatus(status_);
}

void FiguresDisplay::KeepForLine(const std::string& reportLine, std::string text) {
    byLine_[reportLine] = std::move(text);
}

std::string FiguresDisplay::OfLine(const std::string& reportLine) const {
    // find instead of operator[], so asking about an unknown line adds no empty entry to the map.
    const auto found = byLine_.find(reportLine);
    return found == byLine_.end() ? std::string() : found->second;
}

void FiguresDisplay::SetWarnings(std::vector<std::string> warnings) {
    // The comparison covers order as well as text: the same warnings in another order count as a
    // change.
    if (warnings == warnings_) return;
    warnings_ = std::move(warnings);
    if (OnWarnings) OnWarnings();
}

}  // namespace casewright
