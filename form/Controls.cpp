/*
 * Holds the state of the form's controls and reports changes to it through callbacks. A setter
 * stores the new value first and then calls NotifyChanged, so a listener that reads the control
 * back sees the new state. Report lines take a second route: each edit passes through Changed with
 * a record of what happened and where. Bad indexes throw before anything is modified.
 */
#include "form/Controls.h"

#include <utility>

#include "platform/Error.h"

namespace casewright {

namespace {

[[noreturn]] void IndexOutOfBounds(int index) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// TooltipBackground has no fixed RGB value and yields nullopt, so the caller must supply that
// colour itself.
std::optional<Rgb> ColourValue(EditColour colour) {
    switch (colour) {
        case EditColour::Blue: return Rgb{0, 0, 255};
        case EditColour::Green: return Rgb{0, 128, 0};
        case EditColour::Yellow: return Rgb{255, 255, 0};
        case EditColour::Red: return Rgb{255, 0, 0};
        case EditColour::TooltipBackground: break;
    }
    return std::nullopt;
}

const char* ColourName(EditColour colour) {
    switch (colour) {
        case EditColour::Blue: return "blue";
        case EditColour::Green: return "green";
        case EditColour::Yellow: return "yellow";
        case EditColour::Red: return "red";
        case EditColour::TooltipBackground: break;
    }
    return "tooltip background";
}

void Button::SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    NotifyChanged();
}

// Setting the same text still goes through while everything is selected, because the call also has
// to drop the selection.
void Edit::SetText(std::string text) {
    if (text == text_ && !allSelected_) return;
    text_ = std::move(text);
    allSelected_ = false;
    NotifyChanged();
}

void Edit::SetColour(EditColour colour) {
    if (colour == colour_) return;
    colour_ = colour;
    NotifyChanged();
}

void Edit::SelectAll() {
    allSelected_ = true;
    NotifyChanged();
}

void CheckBox::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    NotifyChanged();
}

RadioGroup::RadioGroup(std::string name, std::string caption, int columns,
                       std::vector<std::string> items)
    : Control(std::move(name), ControlKind::RadioGroup), caption_(std::move(caption)),
      columns_(columns), items_(std::move(items)) {}

const std::string& RadioGroup::Item(int index) const {
    if (index < 0 || index >= ItemCount()) IndexOutOfBounds(index);
    return items_[static_cast<std::size_t>(index)];
}

// -1 is accepted and means no item is selected. OnClick also runs when code sets the index, but
// not when the index stays the same.
void RadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= ItemCount()) IndexOutOfBounds(index);
    if (index == itemIndex_) return;
    itemIndex_ = index;
    NotifyChanged();
    if (OnClick) OnClick();
}

void ReportPane::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) IndexOutOfBounds(index);
}

const std::string& ReportPane::Line(int index) const {
    CheckIndex(index);
    return lines_[static_cast<std::size_t>(index)];
}

void ReportPane::Add(std::string line) {
    lines_.push_back(std::move(line));
    Changed({ReportChangeKind::Added, Count() - 1});
}

// The reported index is the line's position before removal; later lines have already moved up by
// one when listeners run.
void ReportPane::Delete(int index) {
    CheckIndex(index);
    lines_.erase(lines_.begin() + index);
    Changed({ReportChangeKind::Deleted, index});
}

// Swaps a line with the one below it. Both positions are checked first, so with 3 lines index 2
// throws, since 3 is out of bounds.
void ReportPane::Exchange(int index) {
    CheckIndex(index);
    CheckIndex(index + 1);
    std::swap(lines_[static_cast<std::size_t>(index)], lines_[static_cast<std::size_t>(index) + 1]);
    Changed({ReportChangeKind::Exchanged, index});
}

void ReportPane::Clear() {
    if (lines_.empty()) return;
    lines_.clear();
    Changed({ReportChangeKind::Cleared, -1});
}

void ReportPane::SetLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Changed({ReportChangeKind::Replaced, -1});
}

void ReportPane::SetTabStops(std::vector<int> points) {
    tabStops_ = std::move(points);
    NotifyChanged();
}

// The specific hook runs before the general notification, so its handler can apply the single edit
// first.
void ReportPane::Changed(ReportChange change) {
    if (OnReportChanged) OnReportChanged(change);
    NotifyChanged();
}

}  // namespace casewright
