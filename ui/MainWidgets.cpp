#include "ui/MainWidgets.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>

#include "form/MainForm.h"
#include "ui/FiguresStatus.h"

namespace casewright {

namespace {

// Every edit and the report have the tooltip colours; verdict colours replace the background.
void UseTooltipColours(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget->setPalette(palette);
}

QString Text(const char* text) { return QString::fromLatin1(text); }

// The speed buttons' pictures: a style icon carries its normal and its disabled image.
QStyle::StandardPixmap PictureOf(const std::string& name) {
    if (name == "SaveReportSpeedButton") return QStyle::SP_DialogSaveButton;
    if (name == "PrintReportSpeedButton") return QStyle::SP_FileDialogDetailedView;
    if (name == "AboutSpeedButton") return QStyle::SP_MessageBoxInformation;
    if (name == "RankSpeedButton") return QStyle::SP_ArrowUp;
    return QStyle::SP_FileDialogContentsView;
}

QToolButton* MakeSpeedButton(QWidget* parent, QStyle::StandardPixmap picture, QSize design) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setAutoRaise(true);
    button->setMinimumSize(design.expandedTo(button->sizeHint()));
    return button;
}

// Lays the candidate list's items out in as many of the group's columns as the list's width
// has room for, filled column by column: both columns where each is as wide as the longest
// name, else one column (the list scrolls down either way), so a name is never cut.
class ItemColumns : public QObject {
public:
    ItemColumns(QWidget* viewport, QGridLayout* grid, std::vector<QRadioButton*> items, int columns)
        : QObject(viewport), grid_(grid), items_(std::move(items)), maxColumns_(columns) {
        for (QRadioButton* item : items_) columnWidth_ = std::max(columnWidth_, item->sizeHint().width());
        const QMargins margins = grid_->contentsMargins();
        columnWidth_ += std::max(grid_->horizontalSpacing(), 0);
        edges_ = margins.left() + margins.right();
        Flow(1);
    }
    // The width all the columns need, and one column.
    int Width(int columns) const { return edges_ + columns * columnWidth_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int room = static_cast<QWidget*>(watched)->width();
            int columns = maxColumns_;
            while (columns > 1 && Width(columns) > room) --columns;
            if (columns != columns_) Flow(columns);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Flow(int columns) {
        columns_ = columns;
        const int count = static_cast<int>(items_.size());
        const int perColumn = (count + columns - 1) / columns;
        for (QRadioButton* item : items_) grid_->removeWidget(item);
        for (int i = 0; i < count; ++i)
            grid_->addWidget(items_[static_cast<std::size_t>(i)], i % perColumn, i / perColumn);
        for (int c = 0; c < maxColumns_; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QGridLayout* grid_;
    std::vector<QRadioButton*> items_;
    int maxColumns_;
    int columns_ = 0;
    int columnWidth_ = 0;
    int edges_ = 0;
};

// The candidate list's box: it asks for the width of all its columns (the layout gives it
// less where the window is narrow).
class CandidateGroup : public QGroupBox {
public:
    CandidateGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}
    void SetWantedWidth(int width) {
        wantedWidth_ = width;
        updateGeometry();
    }
    QSize sizeHint() const override {
        const QSize own = QGroupBox::sizeHint();
        return QSize(std::max(own.width(), wantedWidth_), own.height());
    }

private:
    int wantedWidth_ = 0;
};

// Home, End, Page Up and Page Down on an item of the candidate list choose the first, the last,
// or the item a page of the list's rows above or below, as the arrow keys choose the next one.
class ListKeys : public QObject {
public:
    ListKeys(QObject* parent, QButtonGroup* buttons, QScrollArea* scroll, int count)
        : QObject(parent), buttons_(buttons), scroll_(scroll), count_(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const int at = buttons_->id(static_cast<QAbstractButton*>(watched));
        const int rowHeight = std::max(1, static_cast<QWidget*>(watched)->height());
        const int page = std::max(1, scroll_->viewport()->height() / rowHeight - 1);
        int target = at;
        switch (key->key()) {
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = count_ - 1; break;
        case Qt::Key_PageUp: target = std::max(0, at - page); break;
        case Qt::Key_PageDown: target = std::min(count_ - 1, at + page); break;
        default: return false;
        }
        if (QAbstractButton* item = buttons_->button(target); item != nullptr && target != at) {
            item->setFocus(Qt::OtherFocusReason);
            item->click();
        }
        return true;
    }

private:
    QButtonGroup* buttons_;
    QScrollArea* scroll_;
    int count_;
};

// The candidate list: a group box holding a scroll area with one radio button per name. The
// group asks for the width of all its columns and makes do with one.
QGroupBox* MakeRadioGroup(QWidget* parent, const ControlEntry& entry, const std::vector<QString>& names,
                          MainWidgets& widgets) {
    auto* group = new CandidateGroup(Text(entry.Caption), parent);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(group);
    scroll->setObjectName("FunctionSelectionScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the width left for the items does not change with the list's height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* items = new QWidget(scroll);
    auto* grid = new QGridLayout(items);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(8);
    auto* buttons = new QButtonGroup(group);
    buttons->setExclusive(true);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        auto* item = new QRadioButton(names[static_cast<std::size_t>(i)], items);
        item->setObjectName(QString("FunctionSelectionItem%1").arg(i));
        item->setMinimumWidth(item->sizeHint().width());
        buttons->addButton(item, i);
        widgets.FunctionSelectionItems.push_back(item);
    }
    auto* columns = new ItemColumns(scroll->viewport(), grid, widgets.FunctionSelectionItems,
                                    entry.Has(TwoColumns) ? 2 : 1);
    scroll->viewport()->installEventFilter(columns);
    auto* keys = new ListKeys(group, buttons, scroll, static_cast<int>(names.size()));
    for (QRadioButton* item : widgets.FunctionSelectionItems) item->installEventFilter(keys);
    scroll->setWidget(items);
    groupLayout->addWidget(scroll);
    widgets.FunctionSelectionScroll = scroll;
    widgets.FunctionSelectionButtons = buttons;
    const QMargins around = groupLayout->contentsMargins() + group->contentsMargins();
    const int beside = scroll->verticalScrollBar()->sizeHint().width() + around.left() + around.right() + 2;
    group->setMinimumWidth(columns->Width(1) + beside);
    group->SetWantedWidth(std::max(entry.Place.Width, columns->Width(entry.Has(TwoColumns) ? 2 : 1) + beside));
    return group;
}

// The report asks for the design's width, and at least the width a result line needs: its
// total's tab stop and five digits after it, so the total column is never cut. The
// window's spare width goes to it after the candidate list has the width of its columns.
class ReportEdit : public QPlainTextEdit {
public:
    ReportEdit(QWidget* parent, int width) : QPlainTextEdit(parent), width_(width) {}
    QSize sizeHint() const override { return QSize(std::max(width_, LineWidth()), QPlainTextEdit::sizeHint().height()); }
    QSize minimumSizeHint() const override {
        return QSize(LineWidth(), QPlainTextEdit::minimumSizeHint().height());
    }

private:
    int LineWidth() const {
        const QFontMetricsF metrics(font());
        // A result line's five fields: the total starts at the fourth tab stop.
        static_assert(std::size(ReportTabStops) >= 4);
        const double totalStop = ReportTabStops[3];
        const double text = totalStop * logicalDpiX() / 72.0 + metrics.horizontalAdvance("99999") +
                            2 * document()->documentMargin();
        return static_cast<int>(std::ceil(text)) + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 2;
    }
    int width_;
};

QPlainTextEdit* MakeReport(QWidget* parent, const ControlEntry& entry) {
    auto* report = new ReportEdit(parent, entry.Place.Width);
    report->setPlainText(Text(entry.Caption));
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UseTooltipColours(report);
    // The design's 8-point text, so that a candidate name fits before the first tab stop.
    QFont font = report->font();
    font.setPointSize(8);
    report->setFont(font);
    return report;
}

// The widget of one control of the list, without its place; null for one without a widget.
QWidget* MakeWidget(const ControlEntry& entry, QWidget* parent, const std::vector<QString>& names,
                    MainWidgets& widgets) {
    const QSize design(entry.Place.Width, entry.Place.Height);
    switch (entry.Kind) {
    case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        return panel;
    }
    case ControlKind::SpeedButton: return MakeSpeedButton(parent, PictureOf(entry.Name), design);
    case ControlKind::Label: return new QLabel(Text(entry.Caption), parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(Text(entry.Caption), parent);
        edit->setReadOnly(entry.Has(ReadOnlyField));
        UseTooltipColours(edit);
        edit->setMinimumWidth(entry.Place.Width);
        return edit;
    }
    case ControlKind::Button:
    case ControlKind::CloseButton: {
        auto* button = entry.Kind == ControlKind::CloseButton
                           ? new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogCloseButton), "&Close", parent)
                           : new QPushButton(Text(entry.Caption), parent);
        // The design's size, or more where the caption needs it, so no caption is ever cut off.
        button->setMinimumSize(design.expandedTo(button->sizeHint()));
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(Text(entry.Caption), parent);
        // As in the design the box is narrower than its long caption, which is cut off.
        box->setMinimumWidth(entry.Place.Width);
        box->setMaximumWidth(std::max(entry.Place.Width, box->sizeHint().width()));
        return box;
    }
    case ControlKind::RadioGroup: return MakeRadioGroup(parent, entry, names, widgets);
    case ControlKind::ReportPane: return MakeReport(parent, entry);
    case ControlKind::SaveDialog: return nullptr;
    }
    return nullptr;
}

// The widget as the class of its control's kind; MakeWidget made it of that class.
template <ControlKind Kind>
WidgetOf<Kind>* As(QWidget* widget) {
    if constexpr (std::is_same_v<WidgetOf<Kind>, NoWidget>) return nullptr;
    else return static_cast<WidgetOf<Kind>*>(widget);
}

Qt::Alignment AlignmentOf(PlaceAlign align) {
    switch (align) {
    case PlaceAlign::Centre: return Qt::AlignHCenter;
    case PlaceAlign::Right: return Qt::AlignRight;
    case PlaceAlign::Fill: break;
    }
    return {};
}

// Places a widget in its area's grid. A control's row r is the grid's row 2r + 1; row 2r above
// it holds the space or the stretch the place asks for above the control.
void PlaceInGrid(QGridLayout* grid, QWidget* widget, const ControlPlace& place) {
    const int row = 2 * place.Row + 1;
    grid->addWidget(widget, row, place.Column, 2 * place.RowSpan - 1, place.ColumnSpan, AlignmentOf(place.Align));
    if (place.SpaceAbove > 0)
        grid->setRowMinimumHeight(row - 1, std::max(grid->rowMinimumHeight(row - 1), place.SpaceAbove));
    if (place.StretchAbove > 0) grid->setRowStretch(row - 1, place.StretchAbove);
}

// Return and Enter on a focused button press it, as Space does.
class ReturnPressesButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

}  // namespace

std::unique_ptr<QSettings> WindowSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "casewright", "casewright");
}

void MainWidgets::Build(QWidget* window, const std::vector<QString>& candidateNames) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The body: the left column, the candidate list, the report with its buttons and the right
    // column side by side; the progress of a run below the list and the report. Only the list
    // and the report give way when the window is small (they scroll), so every button and field
    // keeps its size and the window fits a small screen even with a large font.
    auto* body = new QGridLayout;
    body->setContentsMargins(6, 4, 6, 4);
    body->setHorizontalSpacing(6);
    body->setVerticalSpacing(4);
    auto* toolBar = new QHBoxLayout;
    auto* toolButtons = new QGridLayout;
    toolButtons->setSpacing(6);
    auto* left = new QGridLayout;
    left->setVerticalSpacing(2);
    left->setContentsMargins(0, 0, 0, 0);
    auto* report = new QGridLayout;
    report->setSpacing(4);
    auto* right = new QGridLayout;
    right->setVerticalSpacing(0);
    right->setHorizontalSpacing(4);
    const std::map<ControlArea, QGridLayout*> grids = {{ControlArea::ToolBar, toolButtons},
                                                       {ControlArea::Body, body},
                                                       {ControlArea::LeftColumn, left},
                                                       {ControlArea::Report, report},
                                                       {ControlArea::RightColumn, right}};

    QWidget* panel = nullptr;
    for (std::size_t i = 0; i < MainFormControlCount; ++i) {
        const ControlEntry& entry = MainFormControls[i];
        const ControlArea area = entry.Place.Area;
        QWidget* widget = MakeWidget(entry, area == ControlArea::ToolBar ? panel : window, candidateNames, *this);
        if (widget == nullptr) continue;
        widget->setObjectName(Text(entry.Name));
        widget->setToolTip(Text(entry.Tooltip));
        if (entry.Has(NoTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
        byId_[i] = widget;
        if (area == ControlArea::Window) {
            // The panel along the top holds the tool bar.
            panel = widget;
            panel->setLayout(toolBar);
            toolBar->setContentsMargins(14, 2, 8, 2);
            toolBar->addLayout(toolButtons);
            outer->addWidget(panel);
        } else {
            PlaceInGrid(grids.at(area), widget, entry.Place);
        }
    }
#define CASEWRIGHT_CONTROL_WIDGET(Type, Name, Kind, ...) Name = As<ControlKind::Kind>(Of(ControlId::Name));
    CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_WIDGET)
#undef CASEWRIGHT_CONTROL_WIDGET

    // The tool bar's additions: the chart window's button, then the status line in the bar's
    // free width (a row of its own would make the window too tall for small screens).
    ChartSpeedButton = MakeSpeedButton(Panel1, QStyle::SP_FileDialogContentsView, QSize(23, 22));
    ChartSpeedButton->setObjectName("ChartSpeedButton");
    ChartSpeedButton->setToolTip("Charts of the benchmark results");
    // Beside the speed buttons of the list, in the grid row of their list row 0.
    toolButtons->addWidget(ChartSpeedButton, 1, toolButtons->columnCount());
    toolBar->addSpacing(12);
    Status = new StatusLine(Panel1);
    Status->setObjectName("StatusLine");
    FiguresLabel = Status->Figures();
    FiguresLabel->setObjectName("FiguresLabel");
    WarningsLabel = Status->Warnings();
    WarningsLabel->setObjectName("WarningsLabel");
    WarningsLabel->setStyleSheet("color: #b00000");
    for (QLabel* label : {FiguresLabel, WarningsLabel}) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    toolBar->addWidget(Status, 1);

    // The report takes the area's height above its buttons, which keep to its left edge.
    report->setRowStretch(1, 1);
    report->setColumnStretch(3, 1);
    // The columns' rest stays empty below their last control.
    left->setRowStretch(left->rowCount(), 4);
    body->addLayout(left, 1, 0, 3, 1);
    body->addLayout(report, 1, 2);
    body->addLayout(right, 1, 3, 3, 1);
    // Extra width goes to the report; the list asks for all its columns.
    body->setColumnStretch(2, 1);
    body->setRowStretch(1, 1);

    auto* progressRow = new QHBoxLayout;
    // The running candidate, or the Rank's leaders: cut where the row has no room for them
    // (the whole text is the tooltip), never under the Close button beside the row.
    ProgressLabel = new ElidedLabel(window);
    ProgressLabel->setObjectName("ProgressLabel");
    Progress = new QProgressBar(window);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(true);
    Progress->reset();
    progressRow->addWidget(Progress, 3);
    progressRow->addWidget(ProgressLabel, 2);
    body->addLayout(progressRow, 3, 1, 1, 2);
    outer->addLayout(body, 1);

    auto* returnPresses = new ReturnPressesButton(window);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->installEventFilter(returnPresses);
    }
}

}  // namespace casewright
