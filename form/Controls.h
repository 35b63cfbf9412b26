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

// Where a control sits in the window. The window's body is a grid of the left column, the
// candidate list, the report with its buttons and the right column; each column and the tool
// bar is a grid of its own.
enum class ControlArea {
    None,         // no widget of its own (the save dialog)
    Window,       // along the top of the window (the tool bar's panel)
    ToolBar,      // on the panel
    Body,         // a cell of the body's grid
    LeftColumn,
    Report,       // the report and the buttons below it
    RightColumn,
};

enum class PlaceAlign { Fill, Centre, Right };

// A control's cell in its area's grid, the design's size in pixels at the design's font (a
// minimum: a larger font asks for more) and the space above it in its column. A stretch above
// takes the column's spare height before the control.
struct ControlPlace {
    ControlArea Area = ControlArea::None;
    int Row = 0, Column = 0, RowSpan = 1, ColumnSpan = 1;
    int Width = 0, Height = 0;
    int SpaceAbove = 0;
    int StretchAbove = 0;
    PlaceAlign Align = PlaceAlign::Fill;

    constexpr ControlPlace Span(int rows, int columns) const {
        ControlPlace p = *this;
        p.RowSpan = rows;
        p.ColumnSpan = columns;
        return p;
    }
    constexpr ControlPlace Size(int width, int height) const {
        ControlPlace p = *this;
        p.Width = width;
        p.Height = height;
        return p;
    }
    constexpr ControlPlace Gap(int pixels) const {
        ControlPlace p = *this;
        p.SpaceAbove = pixels;
        return p;
    }
    constexpr ControlPlace AfterStretch(int factor) const {
        ControlPlace p = *this;
        p.StretchAbove = factor;
        return p;
    }
    constexpr ControlPlace Aligned(PlaceAlign align) const {
        ControlPlace p = *this;
        p.Align = align;
        return p;
    }
};

constexpr ControlPlace At(ControlArea area, int row, int column) {
    ControlPlace p;
    p.Area = area;
    p.Row = row;
    p.Column = column;
    return p;
}

enum ControlOption : unsigned {
    NoOption = 0,
    ReadOnlyField = 1u << 0,  // an edit the user cannot change
    NoTabStop = 1u << 1,      // the Tab key skips it
    TwoColumns = 1u << 2,     // a radio group's items in two columns
};

// One control as the window's control list declares it.
struct ControlEntry {
    const char* Name;
    ControlKind Kind;
    const char* Caption;  // caption, or an edit's and the report's initial text
    const char* Tooltip;
    ControlPlace Place;
    unsigned Options;

    constexpr bool Has(ControlOption option) const { return (Options & option) != 0; }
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
    explicit Control(const ControlEntry& entry) : name_(entry.Name), kind_(entry.Kind), tooltip_(entry.Tooltip) {}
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
    explicit StaticControl(const ControlEntry& entry) : Control(entry), caption_(entry.Caption) {}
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
    explicit Button(const ControlEntry& entry) : Control(entry), caption_(entry.Caption), designCaption_(entry.Caption) {}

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
    explicit Edit(const ControlEntry& entry)
        : Control(entry), text_(entry.Caption), readOnly_(entry.Has(ReadOnlyField)),
          tabStop_(!entry.Has(NoTabStop)) {}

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
    explicit CheckBox(const ControlEntry& entry) : Control(entry), caption_(entry.Caption) {}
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
    explicit RadioGroup(const ControlEntry& entry, std::vector<std::string> items = {})
        : Control(entry), caption_(entry.Caption), columns_(entry.Has(TwoColumns) ? 2 : 1),
          items_(std::move(items)) {}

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
    explicit ReportPane(const ControlEntry& entry) : Control(entry), lines_{entry.Caption} {}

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
