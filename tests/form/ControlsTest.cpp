// The control models: the radio group's click on a change of index, the report pane's line
// operations and their change notes, edits and buttons.
#include "form/Controls.h"

#include <gtest/gtest.h>

#include "platform/Error.h"

namespace casewright {
namespace {

// The handler reads the index back while it runs, so the recorded values also show that the new
// index is already stored when the click arrives.
TEST(RadioGroup, ClickRunsOnlyWhenTheIndexChanges) {
    RadioGroup group("Group", "Caption", 2, {"a", "b", "c"});
    std::vector<int> clicks;
    group.OnClick = [&] { clicks.push_back(group.ItemIndex()); };

    // Items alone select nothing: -1 stands for no selection, and it is also a value SetItemIndex
    // accepts.
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    group.SetItemIndex(1);  // same index: no click
    group.SetItemIndex(2);
    group.SetItemIndex(-1);
    // Four calls give three clicks: the repeated 1 adds none, while going from 2 back to -1 counts
    // as a change like the others.
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, -1}));
}

TEST(RadioGroup, IndexOutsideTheItemsIsRefusedAndKeepsTheIndex) {
    RadioGroup group("Group", "Caption", 2, {"a", "b"});
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    group.SetItemIndex(0);
    // With two items the accepted range is -1 to 1, so 2 and -2 are the nearest values outside it
    // on either side.
    for (int bad : {2, -2, 121}) {
        EXPECT_THROW(group.SetItemIndex(bad), Error) << bad;
        EXPECT_EQ(group.ItemIndex(), 0);
    }
    // The one click comes from SetItemIndex(0); a refused index must throw before the handler is
    // reached.
    EXPECT_EQ(clicks, 1);
    EXPECT_THROW(group.Item(2), Error);
    EXPECT_EQ(group.Item(1), "b");
}

// The index is stored first and is not rolled back when the handler throws. A caller that catches
// the error therefore sees the new selection, although the handler did not finish.
TEST(RadioGroup, ErrorOfTheHandlerPassesOutWithTheNewIndexStored) {
    RadioGroup group("Group", "Caption", 2, {"a", "b"});
    group.OnClick = [] { throw Error("Invalid Function Number"); };
    EXPECT_THROW(group.SetItemIndex(1), Error);
    EXPECT_EQ(group.ItemIndex(), 1);
}

TEST(ReportPane, LineOperations) {
    ReportPane pane("Report", {"placeholder"});
    std::vector<std::pair<ReportChangeKind, int>> changes;
    // Kind and index are noted together in call order, so the list checked at the end covers both
    // which operations report and where.
    pane.OnReportChanged = [&](const ReportChange& c) { changes.emplace_back(c.Kind, c.Index); };

    pane.Clear();
    pane.Clear();  // already empty: no change
    pane.Add("one");
    pane.Add("two");
    pane.Add("three");
    // Exchange swaps the given line with the one after it: one, two, three becomes one, three,
    // two.
    pane.Exchange(1);
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"one", "three", "two"}));
    // Deleting the first line moves the rest up, so "three" goes from index 1 to 0.
    pane.Delete(0);
    EXPECT_EQ(pane.Count(), 2);
    EXPECT_EQ(pane.Line(0), "three");
    EXPECT_EQ(pane.Line(1), "two");
    pane.SetLines({"typed"});
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"typed"}));

    using K = ReportChangeKind;
    // Changes to the whole pane carry -1, the others the index of the line concerned. Added gives
    // the new line's own index, which starts again at 0 after the clearing. SetLines reports a
    // single Replaced, not a Cleared and an Added.
    EXPECT_EQ(changes, (std::vector<std::pair<ReportChangeKind, int>>{
                           {K::Cleared, -1}, {K::Added, 0}, {K::Added, 1}, {K::Added, 2},
                           {K::Exchanged, 1}, {K::Deleted, 0}, {K::Replaced, -1}}));
}

TEST(ReportPane, IndexesOutsideTheLinesRaise) {
    ReportPane pane("Report", {"a", "b"});
    EXPECT_THROW(pane.Line(2), Error);
    EXPECT_THROW(pane.Line(-1), Error);
    // The index equals the line count here, the first value past the end.
    EXPECT_THROW(pane.Delete(2), Error);
    EXPECT_THROW(pane.Exchange(1), Error);  // no line 2 to exchange with
    // A refused operation must leave the lines as they were.
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"a", "b"}));
}

TEST(Edit, TextColourAndSelection) {
    Edit edit("MaxSpreadBenchPercentageEdit", true, false);
    EXPECT_EQ(edit.Text(), "MaxSpreadBenchPercentageEdit");
    EXPECT_EQ(edit.Colour(), EditColour::TooltipBackground);
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_FALSE(edit.TabStop());
    int changes = 0;
    edit.OnChanged = [&] { ++changes; };
    edit.SetColour(EditColour::Yellow);
    edit.SelectAll();
    EXPECT_TRUE(edit.AllSelected());
    edit.SetText("2.5");
    EXPECT_FALSE(edit.AllSelected());
    // Colour, selection and text each report through the same handler. SetText also drops the
    // selection, yet the total stays at three, so that adds no note of its own.
    EXPECT_EQ(changes, 3);
}

TEST(Colours, FixedValues) {
    EXPECT_EQ(ColourValue(EditColour::Blue), (Rgb{0, 0, 255}));
    EXPECT_EQ(ColourValue(EditColour::Green), (Rgb{0, 128, 0}));
    EXPECT_EQ(ColourValue(EditColour::Yellow), (Rgb{255, 255, 0}));
    EXPECT_EQ(ColourValue(EditColour::Red), (Rgb{255, 0, 0}));
    // This colour has no fixed RGB value, so the result is an empty optional and callers must
    // check it before use.
    EXPECT_FALSE(ColourValue(EditColour::TooltipBackground).has_value());
}

TEST(Button, CaptionRestoresToTheDesignCaption) {
    Button button("ValidateButton", "Validate");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.SetCaption("Running");
    EXPECT_EQ(button.Caption(), "Running");
    // SetCaption leaves the design caption untouched, which is what makes this restore possible.
    button.RestoreCaption();
    EXPECT_EQ(button.Caption(), "Validate");
    button.Click();
    EXPECT_EQ(clicks, 1);
}

// A control made from its entry in a control list takes the entry's name, kind, caption or
// text, tooltip and options.
TEST(ControlEntry, ControlsTakeTheirEntry) {
    constexpr ControlPlace nowhere = At(ControlArea::LeftColumn, 0, 0);
    {
        // Options are flags joined with |. NoTabStop is a negative one: setting it makes TabStop()
        // false, and an entry with NoOption is editable and a tab stop.
        constexpr ControlEntry entry{"FieldEdit", ControlKind::Edit, "FieldEdit", "tip", nowhere, ReadOnlyField | NoTabStop};
        const Edit edit(entry);
        EXPECT_EQ(edit.Name(), "FieldEdit");
        EXPECT_EQ(edit.Kind(), ControlKind::Edit);
        EXPECT_EQ(edit.Text(), "FieldEdit");
        EXPECT_EQ(edit.Tooltip(), "tip");
        EXPECT_TRUE(edit.ReadOnly());
        EXPECT_FALSE(edit.TabStop());
        const Edit editable(ControlEntry{"Typed", ControlKind::Edit, "Typed", "", nowhere, NoOption});
        EXPECT_FALSE(editable.ReadOnly());
        EXPECT_TRUE(editable.TabStop());
    }
    {
        const Button button(ControlEntry{"GoButton", ControlKind::Button, "Go", "Goes", nowhere, NoOption});
        EXPECT_EQ(button.Caption(), "Go");
        EXPECT_EQ(button.DesignCaption(), "Go");
        EXPECT_EQ(button.Tooltip(), "Goes");
        // The kind comes from the entry, not from the class, so one Button class serves both
        // kinds.
        const Button close(ControlEntry{"Close", ControlKind::CloseButton, "", "", nowhere, NoOption});
        EXPECT_EQ(close.Kind(), ControlKind::CloseButton);
    }
    {
        const RadioGroup two(ControlEntry{"List", ControlKind::RadioGroup, "Items", "", nowhere, TwoColumns}, {"a", "b"});
        EXPECT_EQ(two.Columns(), 2);
        EXPECT_EQ(two.Caption(), "Items");
        EXPECT_EQ(two.Items(), (std::vector<std::string>{"a", "b"}));
        // The items are a separate argument, not part of the entry, and may be left out; without
        // TwoColumns the group has one column.
        const RadioGroup one(ControlEntry{"List", ControlKind::RadioGroup, "Items", "", nowhere, NoOption});
        EXPECT_EQ(one.Columns(), 1);
    }
    {
        // The entry's text becomes the pane's first line, so a new pane is not empty.
        const ReportPane pane(ControlEntry{"Report", ControlKind::ReportPane, "Report", "", nowhere, NoTabStop});
        EXPECT_EQ(pane.Lines(), std::vector<std::string>{"Report"});
        const CheckBox box(ControlEntry{"Box", ControlKind::CheckBox, "Box caption", "", nowhere, NoOption});
        EXPECT_EQ(box.Caption(), "Box caption");
        EXPECT_FALSE(box.Checked());
        const StaticControl label(ControlEntry{"Label1", ControlKind::Label, "Validation", "", nowhere, NoOption});
        EXPECT_EQ(label.Caption(), "Validation");
        EXPECT_EQ(label.Kind(), ControlKind::Label);
    }
}

TEST(ControlEntry, PlacesAreBuiltStepByStep) {
    // Each step yields a place for the next one, and constexpr makes the compiler evaluate the
    // whole chain. Span takes rows before columns, while Size takes width before height.
    constexpr ControlPlace place =
        At(ControlArea::RightColumn, 9, 1).Span(2, 3).Size(75, 25).Gap(3).AfterStretch(2).Aligned(PlaceAlign::Right);
    EXPECT_EQ(place.Area, ControlArea::RightColumn);
    EXPECT_EQ(place.Row, 9);
    EXPECT_EQ(place.Column, 1);
    EXPECT_EQ(place.RowSpan, 2);
    EXPECT_EQ(place.ColumnSpan, 3);
    EXPECT_EQ(place.Width, 75);
    EXPECT_EQ(place.Height, 25);
    EXPECT_EQ(place.SpaceAbove, 3);
    EXPECT_EQ(place.StretchAbove, 2);
    EXPECT_EQ(place.Align, PlaceAlign::Right);
    // Steps left out keep their defaults: one cell, no extra space above, and filling the cell.
    constexpr ControlPlace plain = At(ControlArea::Report, 1, 0);
    EXPECT_EQ(plain.RowSpan, 1);
    EXPECT_EQ(plain.ColumnSpan, 1);
    EXPECT_EQ(plain.SpaceAbove, 0);
    EXPECT_EQ(plain.Align, PlaceAlign::Fill);
}

}  // namespace
}  // namespace casewright
