// The control models: the radio group's click on a change of index, the report pane's line
// operations and their change notes, edits and buttons.
#include "form/Controls.h"

#include <gtest/gtest.h>

#include "platform/Error.h"

namespace casewright {
namespace {

TEST(RadioGroup, ClickRunsOnlyWhenTheIndexChanges) {
    RadioGroup group("Group", "Caption", 2, {"a", "b", "c"});
    std::vector<int> clicks;
    group.OnClick = [&] { clicks.push_back(group.ItemIndex()); };

    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    group.SetItemIndex(1);  // same index: no click
    group.SetItemIndex(2);
    group.SetItemIndex(-1);
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, -1}));
}

TEST(RadioGroup, IndexOutsideTheItemsIsRefusedAndKeepsTheIndex) {
    RadioGroup group("Group", "Caption", 2, {"a", "b"});
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    group.SetItemIndex(0);
    for (int bad : {2, -2, 121}) {
        EXPECT_THROW(group.SetItemIndex(bad), Error) << bad;
        EXPECT_EQ(group.ItemIndex(), 0);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_THROW(group.Item(2), Error);
    EXPECT_EQ(group.Item(1), "b");
}

TEST(RadioGroup, ErrorOfTheHandlerPassesOutWithTheNewIndexStored) {
    RadioGroup group("Group", "Caption", 2, {"a", "b"});
    group.OnClick = [] { throw Error("Invalid Function Number"); };
    EXPECT_THROW(group.SetItemIndex(1), Error);
    EXPECT_EQ(group.ItemIndex(), 1);
}

TEST(ReportPane, LineOperations) {
    ReportPane pane("Report", {"placeholder"});
    std::vector<std::pair<ReportChangeKind, int>> changes;
    pane.OnReportChanged = [&](const ReportChange& c) { changes.emplace_back(c.Kind, c.Index); };

    pane.Clear();
    pane.Clear();  // already empty: no change
    pane.Add("one");
    pane.Add("two");
    pane.Add("three");
    pane.Exchange(1);
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"one", "three", "two"}));
    pane.Delete(0);
    EXPECT_EQ(pane.Count(), 2);
    EXPECT_EQ(pane.Line(0), "three");
    EXPECT_EQ(pane.Line(1), "two");
    pane.SetLines({"typed"});
    EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"typed"}));

    using K = ReportChangeKind;
    EXPECT_EQ(changes, (std::vector<std::pair<ReportChangeKind, int>>{
                           {K::Cleared, -1}, {K::Added, 0}, {K::Added, 1}, {K::Added, 2},
                           {K::Exchanged, 1}, {K::Deleted, 0}, {K::Replaced, -1}}));
}

TEST(ReportPane, IndexesOutsideTheLinesRaise) {
    ReportPane pane("Report", {"a", "b"});
    EXPECT_THROW(pane.Line(2), Error);
    EXPECT_THROW(pane.Line(-1), Error);
    EXPECT_THROW(pane.Delete(2), Error);
    EXPECT_THROW(pane.Exchange(1), Error);  // no line 2 to exchange with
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
    EXPECT_EQ(changes, 3);
}

TEST(Colours, FixedValues) {
    EXPECT_EQ(ColourValue(EditColour::Blue), (Rgb{0, 0, 255}));
    EXPECT_EQ(ColourValue(EditColour::Green), (Rgb{0, 128, 0}));
    EXPECT_EQ(ColourValue(EditColour::Yellow), (Rgb{255, 255, 0}));
    EXPECT_EQ(ColourValue(EditColour::Red), (Rgb{255, 0, 0}));
    EXPECT_FALSE(ColourValue(EditColour::TooltipBackground).has_value());
}

TEST(Button, CaptionRestoresToTheDesignCaption) {
    Button button("ValidateButton", "Validate");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.SetCaption("Running");
    EXPECT_EQ(button.Caption(), "Running");
    button.RestoreCaption();
    EXPECT_EQ(button.Caption(), "Validate");
    button.Click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace casewright
