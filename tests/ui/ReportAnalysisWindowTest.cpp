// Benchmark and Benchmark All through the real window after the report has gathered lines that
// are no benchmark results (Validate All, Align Check, typed text, no Clear in between): every
// candidate gets its one result line, the other lines keep their places, and the benchmark
// result file's block holds exactly the report's lines.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "form/ReportLine.h"
#include "support/ScriptedCounter.h"
#include "tests/ui/UiTestSupport.h"

namespace casewright {
namespace {

// Benchmark All runs every candidate's real workloads, minutes in all. This counter times only
// the chosen candidates (half a second a repetition at the system counter's frequency, which
// start-up read: scores 56, 77, 133); for every other candidate it
// fails at the first reading, which ends that candidate's benchmark at once with its failure
// line, a true failure.
class ChosenCandidatesCounter : public CounterSource {
public:
    explicit ChosenCandidatesCounter(std::set<UpperCaseFunction> timed) : timed_(std::move(timed)) {}
    bool Frequency(std::int64_t& frequency) override {
        frequency = 1'000'000'000;
        return true;
    }
    std::int64_t Ticks() override {
        if (timed_.count(SelectedFunction) == 0) throw Error("counter unavailable");
        return now_ += 500'000'000;
    }

private:
    std::set<UpperCaseFunction> timed_;
    std::int64_t now_ = 0;
};

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return SplitLines(text.str());
}

// The lines of the file's last block between its header and environment lines and its empty
// line.
std::vector<std::string> LastBlock(const std::string& path) {
    const std::vector<std::string> lines = FileLines(path);
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("] Running \"") != std::string::npos && lines[i].find("\" benchmark version ") != std::string::npos)
            header = i;
    if (header + 2 > lines.size()) return {};
    std::vector<std::string> block(lines.begin() + static_cast<std::ptrdiff_t>(header) + 2, lines.end());
    if (!block.empty() && block.back().empty()) block.pop_back();
    return block;
}

bool IsFailureLine(const std::string& line) { return line.find("\tFailed\t9999\t9999") != std::string::npos; }

class ReportAnalysisWindow : public testing::MainWindowFixture {
protected:
    std::vector<std::string> Report() { return window->Form().ReportRichEdit.Lines(); }
};

TEST_F(ReportAnalysisWindow, LinesThatAreNoResultsGiveNoCandidateAFailureLine) {
#if defined(__SANITIZE_ADDRESS__)
    // The timed candidates run their real workloads and Benchmark All measures the baseline
    // between candidates: seconds in the release build, far too long under the sanitizers,
    // where the analysis's own tests (tests/benchmark) cover the same lines.
    GTEST_SKIP() << "real workloads, run in the release build";
#endif
    // Two SSE2 candidates are timed (among the quickest to run), and the first of them is the
    // one benchmarked alone.
    std::vector<int> timedRows;
    for (int i = 0; i < CandidateCount && timedRows.size() < 2; ++i)
        if (std::string(CandidateTable()[i].Name).find("_SSE2_") != std::string::npos) timedRows.push_back(i);
    ASSERT_EQ(timedRows.size(), 2u);
    const int chosen = timedRows[0];
    const CandidateRow& chosenRow = CandidateTable()[chosen];
    const std::set<std::string> timedNames{CandidateTable()[timedRows[0]].Name, CandidateTable()[timedRows[1]].Name};
    ChosenCandidatesCounter counter({CandidateTable()[timedRows[0]].Entry, CandidateTable()[timedRows[1]].Entry});
    const testing::BenchmarkCounterOverride counterOverride(counter);

    const struct {
        const char* Name;
        std::function<void()> Fill;
    } cases[] = {
        {"Validate All", [&] { W().ValidateAllButton->click(); }},
        {"Align Check", [&] { W().AlignCheckButton->click(); }},
        {"typed text", [&] {
             W().ReportRichEdit->setPlainText("Notes of this run\nfirst\tsecond\n\tC");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        W().ClearButton->click();
        c.Fill();
        const std::vector<std::string> before = Report();
        ASSERT_FALSE(before.empty());
        W().FunctionSelectionItems[static_cast<std::size_t>(chosen)]->click();

        // Benchmark: the earlier lines as they were, then the candidate's one result line.
        QTest::mouseClick(W().BenchmarkButton, Qt::LeftButton);
        std::vector<std::string> expected = before;
        expected.push_back(std::string(chosenRow.Name) + "\t" + AlignmentDigit(chosenRow.Entry) + "\t56\t77\t133");
        EXPECT_EQ(Report(), expected);
        EXPECT_EQ(W().BenchmarkButton->text(), "Benchmark");
        EXPECT_EQ(W().RuntimeEdit->text(), "133");

        // Benchmark All: one line per candidate, a result for the timed ones, the earlier lines
        // in their places.
        QTest::mouseClick(W().BenchmarkAllButton, Qt::LeftButton);
        EXPECT_EQ(W().Progress->text(), QString("Benchmark All: %1 of %1").arg(CandidateCount));
        EXPECT_EQ(W().BenchmarkAllButton->text(), "Benchmark All");
        const std::vector<std::string> report = Report();
        ASSERT_EQ(report.size(), before.size() + 1 + CandidateCount);
        EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(before.size())),
                  before);
        std::map<std::string, int> results, failures;
        for (std::size_t i = before.size(); i < report.size(); ++i) {
            ASSERT_TRUE(IsBenchmarkResult(report[i])) << report[i];
            ++(IsFailureLine(report[i]) ? failures : results)[std::string(LineName(report[i]))];
        }
        for (const CandidateRow& row : CandidateTable()) {
            const bool timed = timedNames.count(row.Name) != 0;
            EXPECT_EQ(failures[row.Name], timed ? 0 : 1) << row.Name;
            // The chosen one's single Benchmark comes on top of its Benchmark All result.
            EXPECT_EQ(results[row.Name], !timed ? 0 : &row == &chosenRow ? 2 : 1) << row.Name;
        }
        // The results before the failures, by total.
        EXPECT_FALSE(IsFailureLine(report[before.size()]));
        EXPECT_TRUE(IsFailureLine(report.back()));

        // The block in the benchmark result file holds exactly the report's lines.
        EXPECT_EQ(LastBlock(window->Form().BenchmarkFileName), report);
        // No error of the analysis was shown.
        EXPECT_EQ(window->Form().Figures.Status().find("stopped"), std::string::npos)
            << window->Form().Figures.Status();
    }
}

// After Validate All the status line says how many passed and which failed in which test; the
// failed line's tooltip says why.
TEST_F(ReportAnalysisWindow, ValidateAllTellsHowManyPassedAndWhyTheOthersFailed) {
    W().ValidateAllButton->click();
    const std::vector<std::string> report = Report();
    ASSERT_EQ(report.size(), static_cast<std::size_t>(CandidateCount));
    std::vector<std::string> failed;
    for (const std::string& line : report)
        if (LineValueText(line) == "Failed") failed.push_back(std::string(LineName(line)));
    // The reference fails its overrun test, as designed.
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), CandidateTable()[0].Name);
    const std::string status = W().FiguresLabel->text().toStdString();
    EXPECT_EQ(status.rfind("Validate All: " + std::to_string(CandidateCount - static_cast<int>(failed.size())) + " of " +
                               std::to_string(CandidateCount) + " passed; ",
                           0),
              0u)
        << status;
    for (const std::string& name : failed) EXPECT_NE(status.find(name + " failed Validate"), std::string::npos) << status;
    EXPECT_EQ(W().FiguresLabel->toolTip().toStdString(), status);
    window->grab().save(CASEWRIGHT_BINARY_DIR "/main-window-validate-all-status.png");
    EXPECT_EQ(window->Form().Figures.OfLine(report[0]),
              std::string(CandidateTable()[0].Name) + " failed ValidateResultOverrun (Validate13)");
    // A passed line has no tooltip.
    EXPECT_EQ(window->Form().Figures.OfLine(report[1]), "");
}

}  // namespace
}  // namespace casewright
