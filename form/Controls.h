// Models of the main window's controls without any toolkit: buttons, edits, the check box, the
// radio group and the report pane. The window mirrors their state; the logic only uses these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace casewright {

enum class ControlKind {
    Panel,
    SpeedButton,
    Label,
    Edit,
    Button,
    CloseButton,
    CheckBox,
    RadioGroup,
    ReportPane,
    SaveDialog,
};

// Background colours of the edits. TooltipBackground is the fields' normal colour, whose value
// is the desktop's; the others are fixed.
enum class EditColour { TooltipBackground, Blue, Green, Yellow, Red };

struct Rgb {
    int Red, Green, Blue;
    bool operator==(const Rgb&) const = default;
};

// The fixed value of a colour; none for the tooltip background.
std::optional<Rgb> ColourValue(EditColour colour);
const char* ColourName(EditColour colour);

class Control {
public:
    Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    const std::string& Tooltip() const { return tooltip_; }
    void SetTooltip(std::string tooltip) { tooltip_ = std::move(tooltip); }

    // Runs after every change of the control's state, so a window can mirror it.
    std::function<void()> OnChanged;

protected:
    void NotifyChanged() {
        if (OnChanged) OnChanged();
    }

private:
    std::string name_;
    ControlKind kind_;
    std::string tooltip_;
};

// Panels, labels and the save dialog: a name and a fixed caption.
class StaticControl : public Control {
public:
    StaticControl(std::string name, ControlKind kind, std::string caption = {})
        : Control(std::move(name), kind), caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }

private:
    std::string caption_;
};

// Buttons and speed buttons: a caption that reads "Running" while their command runs, and a
// click handler that code can trigger too.
class Button : public Control {
public:
    Button(std::string name, std::string caption, ControlKind kind = ControlKind::Button)
        : Control(std::move(name), kind), caption_(caption), designCaption_(std::move(caption)) {}

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    // The caption the button has when no command runs.
    const std::string& DesignCaption() const { return designCaption_; }
    void RestoreCaption() { SetCaption(designCaption_); }

    // Runs the click handler, if any; its errors pass to the caller.
    void Click() {
        if (OnClick) OnClick();
    }
    std::function<void()> OnClick;

private:
    std::string caption_;
    std::string designCaption_;
};

class Edit : public Control {
public:
    Edit(std::string name, bool readOnly, bool tabStop = true)
        : Control(name, ControlKind::Edit), text_(std::move(name)), readOnly_(readOnly),
          tabStop_(tabStop) {}

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    EditColour Colour() const { return colour_; }
    void SetColour(EditColour colour);
    bool ReadOnly() const { return readOnly_; }
    // Whether the Tab key stops at the field.
    bool TabStop() const { return tabStop_; }

    // Selects the whole text (as the window would show it); cleared by the next SetText.
    void SelectAll();
    bool AllSelected() const { return allSelected_; }

    // Runs the click handler, if any.
    void Click() {
        if (OnClick) OnClick();
    }
    std::function<void()> OnClick;

private:
    std::string text_;
    EditColour colour_ = EditColour::TooltipBackground;
    bool readOnly_;
    bool tabStop_;
    bool allSelected_ = false;
};

class CheckBox : public Control {
public:
    CheckBox(std::string name, std::string caption)
        : Control(std::move(name), ControlKind::CheckBox), caption_(std::move(caption)) {}
    const std::string& Caption() const { return caption_; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

private:
    std::string caption_;
    bool checked_ = false;
};

// A radio group: items in index order, the chosen item, and a click handler that runs whenever
// the item index changes (also when code changes it), never when it is set to its own value.
class RadioGroup : public Control {
public:
    RadioGroup(std::string name, std::string caption, int columns, std::vector<std::string> items);

    const std::string& Caption() const { return caption_; }
    int Columns() const { return columns_; }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    // Raises Error("List index out of bounds (i)") outside 0..count-1.
    const std::string& Item(int index) const;
    const std::vector<std::string>& Items() const { return items_; }

    // -1 when no item is chosen.
    int ItemIndex() const { return itemIndex_; }
    // -1 .. count-1, else Error("List index out of bounds (i)"). A change runs OnClick after the
    // new index is stored; the handler's errors pass to the caller.
    void SetItemIndex(int index);
    std::function<void()> OnClick;

private:
    std::string caption_;
    int columns_;
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// The report: an ordered list of single-byte text lines, and the pane's tab stops.
enum class ReportChangeKind { Added, Deleted, Exchanged, Cleared, Replaced };
struct ReportChange {
    ReportChangeKind Kind;
    int Index;  // the added or deleted line, or the first of the two exchanged; else -1
};

class ReportPane : public Control {
public:
    ReportPane(std::string name, std::vector<std::string> lines)
        : Control(std::move(name), ControlKind::ReportPane), lines_(std::move(lines)) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    // Line i, counted from 0; Error("List index out of bounds (i)") outside the list.
    const std::string& Line(int index) const;
    void Add(std::string line);
    void Delete(int index);
    // Exchanges lines i and i+1.
    void Exchange(int index);
    void Clear();
    const std::vector<std::string>& Lines() const { return lines_; }
    // Replaces every line, as when the user edits the pane's text.
    void SetLines(std::vector<std::string> lines);

    // The Tab key skips the pane.
    bool TabStop() const { return false; }
    // Tab stops in points from the pane's left edge.
    const std::vector<int>& TabStops() const { return tabStops_; }
    void SetTabStops(std::vector<int> points);

    // Runs after every change of the lines with what changed (OnChanged runs as well).
    std::function<void(const ReportChange&)> OnReportChanged;

private:
    void Changed(ReportChange change);
    void CheckIndex(int index) const;

    std::vector<std::string> lines_;
    std::vector<int> tabStops_;
};

}  // namespace casewright
