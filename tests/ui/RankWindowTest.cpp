// The window's Rank under the offscreen platform: the dialog's choices and defaults, a Rank of
// three candidates chosen in it under a scripted counter (its table, its JSON file beside the
// benchmark result file, no result file, the session's Rank in the chart window), a Rank timed
// for real in worker processes whose members differ clearly in speed, shown fastest first, and
// Escape or a close request stopping it after its first round.
#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QClipboard>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QDialogButtonBox>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QScatterSeries>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchmark/RankSession.h"
#include "candidates/CandidateTable.h"
#include "results/BenchmarkJson.h"
#include "support/FindWidget.h"
#include "support/ProcessHelpers.h"
#include "support/ScriptedCounter.h"
#include "tests/results/ChartFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ChartWindow.h"
#include "ui/RankDialog.h"

namespace casewright::testing {
namespace {

// Sets every item, not just the named ones: whatever was checked before and is not in names gets
// unchecked, so an empty names clears the list. Names match by exact text, and a name the list
// does not hold is passed over silently.
void Check(QListWidget* list, const std::vector<std::string>& names) {
    for (int i = 0; i < list->count(); ++i) {
        const bool wanted = std::find(names.begin(), names.end(), list->item(i)->text().toStdString()) != names.end();
        list->item(i)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
}

QPushButton* OkOf(QWidget* dialog) {
    return Find<QDialogButtonBox>(dialog, nullptr)->button(QDialogButtonBox::Ok);
}

// Keeps the table's order, so a position in the result is also the candidate's index in
// CandidateTable; the dialog tests rely on this when they pass an index as the chosen candidate.
std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (int i = 0; i < CandidateCount; ++i) names.push_back(CandidateTable()[i].Name);
    return names;
}

// Lists one level only, in whatever order the file system gives, so a caller may index the result
// only when it expects a single entry.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(directory)) files.push_back(item.path());
    return files;
}

TEST(RankDialogTest, EachChoiceNamesItsSetAsTheBatchDoes) {
    TestApplication();
    const std::vector<std::string> names = TableNames();
    const int chosen = 5;
    const std::string chosenName = names[chosen];
    const std::string algorithm = chosenName.substr(0, chosenName.size() - 2);
    ASSERT_EQ(chosenName[chosenName.size() - 2], '_') << chosenName;

    const struct {
        const char* radio;
        std::function<void(QWidget*)> set;
        std::string expected;
    } cases[] = {
        {"RankAllRadio", [](QWidget*) {}, "all"},
        {"RankFastestRadio", [](QWidget*) {}, "fastest:20"},
        {"RankFastestRadio", [](QWidget* d) { Find<QSpinBox>(d, "RankFastestCount")->setValue(7); }, "fastest:7"},
        {"RankCopiesRadio", [](QWidget*) {}, "copies:" + chosenName},
        {"RankCheckedRadio", [](QWidget*) {}, chosenName},
        {"RankCheckedRadio",
         [&](QWidget* d) { Check(Find<QListWidget>(d, "RankCandidateList"), {names[1], names[3], names[9]}); },
         names[1] + "," + names[3] + "," + names[9]},
        {"RankExtraRadio", [](QWidget*) {}, "extra"},
        {"RankAllExtraRadio", [](QWidget*) {}, "all+extra"},
    };
    for (const auto& c : cases) {
        RankDialog dialog(nullptr, names, chosen, 1234, 8);
        Find<QRadioButton>(&dialog, c.radio)->setChecked(true);
        c.set(&dialog);
        EXPECT_TRUE(OkOf(&dialog)->isEnabled()) << c.expected;
        const RankChoice choice = dialog.Choice();
        EXPECT_EQ(choice.Set, c.expected);
        EXPECT_EQ(choice.Seconds, 60);
        EXPECT_EQ(choice.Seed, 1234u);
    }

    RankDialog dialog(nullptr, names, chosen, 1234);
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "RankFastestRadio")->isChecked());
    EXPECT_EQ(Find<QRadioButton>(&dialog, "RankCopiesRadio")->text().toStdString(), "The four copies of " + algorithm);
    EXPECT_EQ(Find<QListWidget>(&dialog, "RankCandidateList")->count(), CandidateCount);
    EXPECT_FALSE(Find<QListWidget>(&dialog, "RankCandidateList")->isEnabled());
    // Nothing checked, or no seed: nothing to run.
    Find<QRadioButton>(&dialog, "RankCheckedRadio")->setChecked(true);
    Check(Find<QListWidget>(&dialog, "RankCandidateList"), {});
    EXPECT_FALSE(OkOf(&dialog)->isEnabled());
    Find<QRadioButton>(&dialog, "RankAllRadio")->setChecked(true);
    EXPECT_TRUE(OkOf(&dialog)->isEnabled());
    Find<QLineEdit>(&dialog, "RankSeedEdit")->setText("");
    EXPECT_FALSE(OkOf(&dialog)->isEnabled());
    Find<QLineEdit>(&dialog, "RankSeedEdit")->setText("18446744073709551615");
    Find<QSpinBox>(&dialog, "RankBudgetSeconds")->setValue(5);
    EXPECT_TRUE(OkOf(&dialog)->isEnabled());
    EXPECT_EQ(dialog.Choice().Seed, 18446744073709551615u);
    EXPECT_EQ(dialog.Choice().Seconds, 5);

    // The extra candidates only where the processor runs some: offered with their count, and
    // neither shown nor to be chosen without.
    RankDialog withExtra(nullptr, names, chosen, 1234, 8);
    EXPECT_EQ(Find<QRadioButton>(&withExtra, "RankExtraRadio")->text().toStdString(),
              "The 8 extra candidates this processor runs");
    EXPECT_EQ(Find<QRadioButton>(&withExtra, "RankAllExtraRadio")->text().toStdString(),
              "All 121 candidates and the 8 extra ones");
    for (const char* radio : {"RankExtraRadio", "RankAllExtraRadio"}) {
        EXPECT_TRUE(Find<QRadioButton>(&withExtra, radio)->isEnabled()) << radio;
        EXPECT_FALSE(Find<QRadioButton>(&dialog, radio)->isEnabled()) << radio;
        EXPECT_TRUE(Find<QRadioButton>(&dialog, radio)->isHidden()) << radio;
        EXPECT_FALSE(Find<QRadioButton>(&withExtra, radio)->isHidden()) << radio;
    }
    EXPECT_EQ(Find<QListWidget>(&withExtra, "RankCandidateList")->count(), CandidateCount) << "the list keeps the 121";

    // The reference has no copies to offer.
    RankDialog reference(nullptr, names, 0, 1);
    EXPECT_FALSE(Find<QRadioButton>(&reference, "RankCopiesRadio")->isEnabled());
}

// Every reading of the counter advances it by the same step, so every sample, of every member
// and of the baseline, takes that many nanoseconds.
constexpr std::int64_t SampleNs = 4 * 75 * 1499;  // Bench 1: 300 calls of 1499 ns; Bench 2: 1499 of 300

class RankWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        counter.FrequencyValue = 1'000'000'000;
        counter.Step = SampleNs;
        ReadCounterFrequency();
        RankRunSettings& settings = window->RankSettings();
        settings.Passes = {{4, 1}};
        settings.MaxRounds = 3;
        settings.MinRounds = 1000;  // no end by resolution
        settings.Statistics.Bootstrap.Resamples = 200;
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        ReadCounterFrequency();
    }
    // Chooses the three candidates in the dialog the tool bar's button opens, with seed 7.
    ModalAnswer ChooseThree(std::function<void()> afterOk = {}) { return Choose(three, std::move(afterOk)); }
    // Chooses `names` the same way.
    ModalAnswer Choose(std::vector<std::string> names, std::function<void()> afterOk = {}) {
        return WhenModalShows([names, afterOk](QWidget* dialog) {
            ASSERT_EQ(dialog->objectName(), "RankDialog");
            Find<QRadioButton>(dialog, "RankCheckedRadio")->setChecked(true);
            Check(Find<QListWidget>(dialog, "RankCandidateList"), names);
            Find<QLineEdit>(dialog, "RankSeedEdit")->setText("7");
            OkOf(dialog)->click();
            if (afterOk) afterOk();
        });
    }

    ScriptedCounter counter;
    // Declared after counter because it is built from it; members are destroyed in reverse order,
    // so the override goes before the counter it refers to.
    BenchmarkCounterOverride counterOverride{counter};
    // In table order, which is also the order of the ranks under the scripted counter, where all
    // times tie.
    const std::vector<std::string> three{CandidateTable()[1].Name, CandidateTable()[2].Name, CandidateTable()[40].Name};
};

TEST_F(RankWindowTest, ARankOfThreeChosenInTheDialogShowsItsTableAndWritesItsJsonBesideTheResultFile) {
    {
        const ModalAnswer answer = ChooseThree();
        W().RankSpeedButton->click();
    }
    ASSERT_NE(window->RankResultWindow(), nullptr);
    EXPECT_TRUE(window->RankResultWindow()->isVisible());
    const std::string text = window->RankResultText()->toPlainText().toStdString();
    EXPECT_NE(text.find("3 candidates, 3 rounds in "), std::string::npos) << text;
    EXPECT_NE(text.find(", seed 7, ended at its round limit"), std::string::npos) << text;
    // Every sample took the same time: equal medians, no net time, no interval, places in the
    // order given; three rounds are too few blocks to resolve anything, so no groups. Bench 1
    // has 300 calls a sample, Bench 2 1499.
    ASSERT_EQ(three, (std::vector<std::string>{"UpperCase_RTL_GEN_a", "UpperCase_RTL_GEN_b", "UpperCase_VAM_SSE_4_d"}));
    for (const char* block : {
             "Bench 1\n"
             "rank  candidate              ns/call     95 % interval    net ns   slower  group  against its group's fastest\n"
             "   1  UpperCase_RTL_GEN_a    1499.000        -              0.000    0.0 %      -\n"
             "   2  UpperCase_RTL_GEN_b    1499.000        -              0.000    0.0 %      -\n"
             "   3  UpperCase_VAM_SSE_4_d  1499.000        -              0.000    0.0 %      -\n"
             "baseline 1499.000 ns/call; too few blocks to resolve anything: 3 blocks of rounds, 3 candidates need 7; "
             "the intervals are the rounds' range, and there are no groups\n",
             "Bench 2\n"
             "rank  candidate              ns/call     95 % interval    net ns   slower  group  against its group's fastest\n"
             "   1  UpperCase_RTL_GEN_a    300.000        -              0.000    0.0 %      -\n"
             "   2  UpperCase_RTL_GEN_b    300.000        -              0.000    0.0 %      -\n"
             "   3  UpperCase_VAM_SSE_4_d  300.000        -              0.000    0.0 %      -\n"
             "baseline 300.000 ns/call; too few blocks to resolve anything: 3 blocks of rounds, 3 candidates need 7; "
             "the intervals are the rounds' range, and there are no groups\n",
         })
        EXPECT_NE(text.find(block), std::string::npos) << block << "\nin\n" << text;

    // The JSON file of the Rank, and nothing else, beside the benchmark result file.
    const std::vector<std::filesystem::path> files = FilesIn(directory.path().toStdString());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(IsRankJsonFileName(files[0].filename().string(), window->Form().BenchmarkFileName)) << files[0];
    EXPECT_NE(text.find("Written to " + files[0].filename().string()), std::string::npos) << text;
    EXPECT_EQ(W().Progress->format().left(QString("Rank: 3 rounds in ").size()), "Rank: 3 rounds in ");

    // The chart window's Rank view shows it: both workloads, three members each.
    ASSERT_TRUE(LatestSessionRank().has_value());
    EXPECT_EQ(LatestSessionRank()->Members.size(), 3u);
    Find<QPushButton>(window->RankResultWindow(), "RankShowChartButton")->click();
    ChartWindow* charts = window->Charts().Window();
    ASSERT_NE(charts, nullptr);
    EXPECT_EQ(charts->CurrentView(), ChartViewKind::Rank);
    EXPECT_EQ(charts->Charts(ChartViewKind::Rank).size(), 2);
    const std::string viewText = charts->ViewText();
    // The head, a line per member and workload, and the line saying nothing was resolved.
    EXPECT_EQ(std::count(viewText.begin(), viewText.end(), '\n'), 1 + 2 * 3 + 1) << viewText;
}

TEST_F(RankWindowTest, WithTheProgramAsItsWorkerTheRoundsAreTimedInWorkerProcesses) {
    // As the program's own window runs it: blocks of rounds in worker processes, whose times
    // are their own, not this process's scripted counter.
    window->RankSettings().Worker = CASEWRIGHT_BINARY_DIR "/app/casewright";
    {
        const ModalAnswer answer = ChooseThree();
        W().RankSpeedButton->click();
    }
    ASSERT_TRUE(LatestSessionRank().has_value());
    const RankResult& rank = *LatestSessionRank();
    EXPECT_EQ(rank.Rounds, 3);
    EXPECT_EQ(rank.Blocks, 1u) << "three rounds are less than a block of a 60 s budget";
    for (const RankedMemberResult& m : rank.Members)
        for (Workload w : AllWorkloads)
            for (double ns : m.Workloads[w].RoundNs) {
                // The scripted counter would give exactly 1499 or 300 here, so a value that
                // differs shows that the round was timed by another process's counter. Comparing
                // the doubles exactly is intended.
                EXPECT_GT(ns, 0) << m.Member.Name;
                EXPECT_NE(ns, w == Workload::Bench1 ? 1499.0 : 300.0) << m.Member.Name << ": a scripted time";
            }
    const std::string text = window->RankResultText()->toPlainText().toStdString();
    EXPECT_NE(text.find("3 candidates, 3 rounds in "), std::string::npos) << text;
}

// The lines of a workload's table in the Rank's text, from its head to the baseline's line.
std::vector<std::string> TableLines(const std::string& text, const std::string& workload) {
    std::vector<std::string> lines;
    std::istringstream in(text.substr(std::min(text.size(), text.find(workload + "\nrank  candidate"))));
    std::string line;
    std::getline(in, line);  // the workload's name
    std::getline(in, line);  // the head
    while (std::getline(in, line) && line.rfind("baseline ", 0) != 0) lines.push_back(line);
    return lines;
}

TEST_F(RankWindowTest, MembersOfClearlyDifferentSpeedsAreShownFastestFirst) {
    // Timed for real in worker processes: the general-purpose loop of a byte at a time takes
    // several times as long as an SSE2 copy in both workloads (about 14 against 8 ns a call in
    // Bench 1 and 70 against 10 in Bench 2 on a loaded machine), so the SSE2 copy, chosen second
    // in the table's order, is shown first everywhere. Samples of a few hundred microseconds, so
    // that a moment's disturbance does not turn the order round.
#if defined(__SANITIZE_ADDRESS__)
    // There most of a call's time is the sanitizer's (its allocator, its checks), and the
    // members' speeds say nothing of their algorithms.
    GTEST_SKIP() << "the sanitizer build's times are its allocator's";
#endif
    const std::string general = "UpperCase_RTL_GEN_a", vector = "UpperCase_VAM_SSE2_7_a";
    window->RankSettings().Worker = CASEWRIGHT_BINARY_DIR "/app/casewright";
    window->RankSettings().Passes = {{250, 5}};
    window->RankSettings().MaxRounds = 5;
    {
        const ModalAnswer answer = Choose({general, vector});
        W().RankSpeedButton->click();
    }
    ASSERT_TRUE(LatestSessionRank().has_value());
    const RankResult& rank = *LatestSessionRank();
    ASSERT_EQ(rank.Members.size(), 2u);
    EXPECT_EQ(rank.Members[0].Member.Name, general) << "the members are kept in the order given";
    for (Workload w : AllWorkloads) {
        SCOPED_TRACE(ShapeOf(w).Caption);
        EXPECT_LT(rank.Members[1].Workloads[w].Time.Median * 1.3, rank.Members[0].Workloads[w].Time.Median)
            << "the speeds do not differ clearly; the order below would say nothing";
        EXPECT_EQ(rank.Members[1].Workloads[w].Place, 1u);
        EXPECT_EQ(rank.Members[0].Workloads[w].Place, 2u);
    }
    const std::string text = window->RankResultText()->toPlainText().toStdString();
    for (Workload w : AllWorkloads) {
        SCOPED_TRACE(ShapeOf(w).Caption);
        const std::vector<std::string> lines = TableLines(text, ShapeOf(w).Caption);
        ASSERT_EQ(lines.size(), 2u) << text;
        EXPECT_EQ(lines[0].rfind("   1  " + vector + " ", 0), 0u) << text;
        EXPECT_EQ(lines[1].rfind("   2  " + general + " ", 0), 0u) << text;
    }
    // The chart window's Rank view in the same order.
    Find<QPushButton>(window->RankResultWindow(), "RankShowChartButton")->click();
    ChartWindow* charts = window->Charts().Window();
    ASSERT_NE(charts, nullptr);
    const std::string viewText = charts->ViewText();
    ASSERT_NE(viewText.find(vector), std::string::npos) << viewText;
    ASSERT_NE(viewText.find(general), std::string::npos) << viewText;
    EXPECT_LT(viewText.find(vector), viewText.find(general)) << viewText;
}

TEST_F(RankWindowTest, TheWindowAnswersWhileAWorkerGivesNoAnswerAndEscapeStopsTheRankWithinSeconds) {
    // A real worker, stopped by a signal after the Rank's second round: the window's own
    // timer keeps running and the progress stays on show while no round comes; Escape then
    // ends the Rank, which kills the worker after the stop's grace and keeps the rounds done.
    window->RankSettings().Worker = CASEWRIGHT_BINARY_DIR "/app/casewright";
    window->RankSettings().MaxRounds = 0;
    window->show();
    pid_t worker = -1;
    int ticksWhileStopped = 0;
    QString progressWhileStopped;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (worker < 0) {
            if (!W().Progress->format().startsWith("Rank: round 2")) return;
            worker = testing::ChildProcessOf(::getpid());
            if (worker > 0) ::kill(worker, SIGSTOP);
            return;
        }
        if (++ticksWhileStopped == 10) {
            progressWhileStopped = W().Progress->format();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &key);
        }
    });
    {
        const ModalAnswer answer = ChooseThree([&] { ticker.start(); });
        W().RankSpeedButton->click();
    }
    ticker.stop();
    ASSERT_GT(worker, 0) << "the Rank reached its second round in a worker";
    EXPECT_GE(ticksWhileStopped, 10) << "the window's timer ran while the worker gave no answer";
    EXPECT_TRUE(progressWhileStopped.startsWith("Rank: round ")) << progressWhileStopped.toStdString();
    ASSERT_TRUE(LatestSessionRank().has_value());
    const RankResult& rank = *LatestSessionRank();
    EXPECT_EQ(rank.End, RankEnd::Stopped);
    EXPECT_GE(rank.Rounds, 2);
    ASSERT_EQ(rank.WorkerFaults.size(), 1u);
    EXPECT_EQ(rank.WorkerFaults[0], "worker 1 gave no answer within 3 s of the stop, killed after round " +
                                        std::to_string(rank.Rounds));
    const std::string text = window->RankResultText()->toPlainText().toStdString();
    EXPECT_NE(text.find("\nWorker fault: " + rank.WorkerFaults[0] + ".\n"), std::string::npos) << text;
    EXPECT_EQ(W().Progress->format().left(QString("Rank: stopped after ").size()), "Rank: stopped after ");
    EXPECT_NE(::kill(worker, 0), 0) << "the stopped worker is gone";
}

TEST_F(RankWindowTest, TheFastestComeFromTheNewestBenchmarkJsonFileBesideTheResultFile) {
    // Net of the 12.5 ns baseline, each workload on its own (both summed: RUK_SSE2_1_a 4.5 ns,
    // VAM_SSE2_7_a 5.2, VAM_SSE2_7_c 5.44, then VAM_SSE2_7_d 6.61); an older file would order
    // them otherwise.
    std::tm older{};
    older.tm_year = 120;
    older.tm_mday = 1;
    std::tm newer = older;
    newer.tm_year = 121;
    RunResults reversed = ChartRunFixture();
    std::reverse(reversed.Candidates.begin(), reversed.Candidates.end());
    for (CandidateResult& c : reversed.Candidates)
        if (c.Name == "UpperCase_RUK_SSE2_1_a") c.Workloads[Workload::Bench1]->Figures.BestNs = 100;
    WriteBenchmarkJson(BenchmarkJsonFileName(window->Form().BenchmarkFileName, older), reversed);
    const std::string newest = BenchmarkJsonFileName(window->Form().BenchmarkFileName, newer);
    WriteBenchmarkJson(newest, ChartRunFixture());
    {
        const ModalAnswer answer = WhenModalShows([](QWidget* dialog) {
            Find<QRadioButton>(dialog, "RankFastestRadio")->setChecked(true);
            Find<QSpinBox>(dialog, "RankFastestCount")->setValue(3);
            OkOf(dialog)->click();
        });
        W().RankSpeedButton->click();
    }
    ASSERT_TRUE(LatestSessionRank().has_value());
    std::vector<std::string> names;
    for (const RankedMemberResult& m : LatestSessionRank()->Members) names.push_back(m.Member.Name);
    // The three fastest of each workload, their union: Bench 1's, then what Bench 2 adds.
    EXPECT_EQ(names, (std::vector<std::string>{"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c", "UpperCase_RUK_SSE2_1_a",
                                               "UpperCase_VAM_SSE2_7_d"}));
    const std::string text = window->RankResultText()->toPlainText().toStdString();
    EXPECT_NE(text.find("The 3 fastest of each workload, their union: 4 candidates, by ./" + newest + "."), std::string::npos)
        << text;
}

TEST_F(RankWindowTest, TheToolBarButtonAndTheReportsMenuOpenTheDialogAndTheProgressNamesRoundAndLeader) {
    EXPECT_NE(W().RankSpeedButton->toolTip().indexOf("60 s"), -1) << W().RankSpeedButton->toolTip().toStdString();
    QWidget* viewport = W().ReportRichEdit->viewport();
    // Sent straight to the viewport, with the same point in local and in global coordinates, as a
    // right click there would deliver it.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &request);
    // Guarded, because the menu may be gone once its action has run; the guard then turns null and
    // the close below is skipped.
    QPointer<QMenu> menu = W().ReportRichEdit->findChild<QMenu*>("ReportContextMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    // Fewer than two entries would make the start of mid negative.
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.mid(entries.size() - 2), (QStringList{ShowChartsText, RankText}));

    // What the progress field shows after each round, read while the Rank runs.
    QStringList shown;
    // With interval 0 it fires whenever the event loop is processed, so it sees what the window
    // shows while the Rank handles events between rounds. Repeats are dropped, leaving one entry
    // per change.
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        const QString now = W().Progress->format() + " | " + W().ProgressLabel->text();
        if (shown.isEmpty() || shown.back() != now) shown << now;
    });
    {
        // The reader starts only after OK, so nothing from the time the dialog was open is
        // recorded.
        const ModalAnswer answer = ChooseThree([&] { reader.start(); });
        // The last entry is the Rank's, as checked above. Triggering it blocks until the Rank is
        // over, like the button's click.
        menu->actions().back()->trigger();
    }
    reader.stop();
    if (menu) menu->close();
    ASSERT_GE(shown.size(), 3) << shown.join("\n").toStdString();
    // Round 0 is shown before anything has been timed, so no leader follows the separator. From
    // round 1 on all three tie, and the first in the given order is named.
    for (int round = 0; round <= 2; ++round) {
        const QString start = QString("Rank: round %1, ").arg(round);
        const QString leader = round == 0 ? QString(" | ") : QString(" | fastest UpperCase_RTL_GEN_a");
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& s) {
            return s.startsWith(start) && s.contains(" s of 60 s") && s.endsWith(leader);
        })) << round << "\n" << shown.join("\n").toStdString();
    }
    // The leader's name is cleared once the Rank has ended.
    EXPECT_EQ(W().ProgressLabel->text(), "");
}

TEST_F(RankWindowTest, CancelRunsNothing) {
    {
        const ModalAnswer answer = WhenModalShows([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        W().RankSpeedButton->click();
    }
    // The result window is created only for a Rank that ran, so after a rejected dialog there is
    // none, and no JSON file either.
    EXPECT_EQ(window->RankResultWindow(), nullptr);
    EXPECT_TRUE(FilesIn(directory.path().toStdString()).empty());
}

TEST_F(RankWindowTest, EscapeOrACloseRequestStopsTheRankAfterItsFirstRoundAndKeepsIt) {
    // Raised from the fixture's 3, so that an end after one round can only come from the stop and
    // not from the limit.
    window->RankSettings().MaxRounds = 50;
    // The last column tells whether the window is gone afterwards: Escape ends only the Rank, a
    // close request ends the Rank and then closes the window too.
    const struct {
        const char* name;
        std::function<void(TMainWindow&)> stop;
        bool closes;
    } cases[] = {
        {"Escape",
         [](TMainWindow& w) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &key);
         },
         false},
        {"close request", [](TMainWindow& w) { w.close(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one window, and the visibility check below means something only if each
        // starts with it shown.
        window->show();
        // Tried again and again: while the dialog is open it stops nothing, during the Rank
        // the window reads it after the first round's progress.
        QTimer stopper;
        stopper.setInterval(0);
        QObject::connect(&stopper, &QTimer::timeout, [&] { c.stop(*window); });
        {
            const ModalAnswer answer = ChooseThree([&] { stopper.start(); });
            W().RankSpeedButton->click();
        }
        stopper.stop();
        ASSERT_TRUE(LatestSessionRank().has_value());
        EXPECT_EQ(LatestSessionRank()->Rounds, 1);
        EXPECT_EQ(LatestSessionRank()->End, RankEnd::Stopped);
        EXPECT_EQ(LatestSessionRank()->Members.size(), 3u);
        // The singular "1 round" is part of what is checked, here and in the result text.
        EXPECT_EQ(W().Progress->format().left(QString("Rank: stopped after 1 round in ").size()),
                  "Rank: stopped after 1 round in ");
        EXPECT_NE(window->RankResultText()->toPlainText().indexOf("3 candidates, 1 round in "), -1)
            << window->RankResultText()->toPlainText().toStdString();
        EXPECT_EQ(window->isVisible(), !c.closes);
        // The stop request is withdrawn when the Rank has ended, so the next case starts its Rank
        // on the same window without one pending.
        EXPECT_FALSE(window->Form().Stop.Requested());
    }
}

}  // namespace
}  // namespace casewright::testing

namespace casewright::testing {
namespace {

// Twelve rounds: Fast takes 10, 11 and 12 ns in turn, FastToo 0.2 ns more but not in the same
// rounds, so their paired ratios swing both ways and they share a group; Slow takes 30, 33 and 36 ns,
// in turn with neither. Bench 2 the same at half the time. The baseline takes 2 ns (1 ns).
RankResult ConstructedRank() {
    // Given slowest first, so the ranking has to reorder them. The position is the key: rounds and
    // times below use the same index for the same member.
    std::vector<RankMember> members = {{"Slow", -1, "", nullptr}, {"FastToo", -1, "", nullptr}, {"Fast", -1, "", nullptr}};
    std::vector<PerWorkload<std::vector<double>>> rounds(3);
    PerWorkload<std::vector<double>> baseline;
    // Four turns of a cycle of three. Round 0 has Fast 10, FastToo 11.2, Slow 36; round 1 has 11,
    // 12.2, 30; round 2 has 12, 10.2, 33. FastToo / Fast is thus 1.12, 1.11 and 0.85, and the
    // medians are 11, 11.2 and 33.
    for (int r = 0; r < 12; ++r) {
        // Each round holds one member at its median, one below and one above it: the rounds
        // carry no machine-wide factor, and the medians stand as they are.
        const double fast = 10 + r % 3, fastToo = 10.2 + (r + 1) % 3, slow = 30 + 3 * ((r + 2) % 3);
        const double times[] = {slow, fastToo, fast};
        for (std::size_t m = 0; m < 3; ++m) {
            rounds[m][Workload::Bench1].push_back(times[m]);
            rounds[m][Workload::Bench2].push_back(times[m] / 2);
        }
        baseline[Workload::Bench1].push_back(2);
        baseline[Workload::Bench2].push_back(1);
    }
    RankRunSettings settings;
    // A fixed seed, so that each call of this function gives the same Rank.
    settings.Seed = 3;
    RankResult rank = RankRounds(members, rounds, baseline, settings);
    // Set by hand, as the view's note prints this count.
    rank.Rounds = 12;
    // The view draws the intervals the Rank holds; here they are the rounds' extremes, so that
    // the figures below read plainly.
    for (RankedMemberResult& m : rank.Members)
        for (Workload w : AllWorkloads) {
            // A reference, so the new bounds land in rank itself: Fast on Bench 1 gets 10 to 12.
            // This comes after the ranking, so ranks and groups stay as computed from the rounds.
            RankedWorkload& figures = m.Workloads[w];
            figures.Time.Low = *std::min_element(figures.RoundNs.begin(), figures.RoundNs.end());
            figures.Time.High = *std::max_element(figures.RoundNs.begin(), figures.RoundNs.end());
        }
    return rank;
}

// A vertical category axis counts from the bottom, so its names are reversed to read as on screen.
// With no axis the failure is recorded and an empty list returned, since front() needs an element.
QStringList TopDownNames(QChart* chart) {
    const auto axes = chart->axes(Qt::Vertical);
    EXPECT_FALSE(axes.empty());
    if (axes.empty()) return {};
    QStringList names = qobject_cast<QBarCategoryAxis*>(axes.front())->categories();
    std::reverse(names.begin(), names.end());
    return names;
}

TEST(RankView, ADotAndIntervalPerMemberFastestFirstWithTieGroupsShadedOnEveryWorkloadsChart) {
    TestApplication();
    ChartWindow window;
    EXPECT_TRUE(window.Charts(ChartViewKind::Rank).empty());
    EXPECT_NE(window.Note(ChartViewKind::Rank).indexOf("No Rank yet"), -1);
    const RankResult rank = ConstructedRank();
    window.SetRank(rank);
    window.ShowView(ChartViewKind::Rank);
    const QList<QChart*> charts = window.Charts(ChartViewKind::Rank);
    ASSERT_EQ(charts.size(), 2);

    const struct {
        const char* title;
        double scale;  // of the times
    } workloads[] = {{"Bench 1", 1}, {"Bench 2", 0.5}};
    for (int w = 0; w < 2; ++w) {
        QChart* chart = charts[w];
        SCOPED_TRACE(workloads[w].title);
        EXPECT_TRUE(chart->title().startsWith(workloads[w].title)) << chart->title().toStdString();
        EXPECT_EQ(TopDownNames(chart), (QStringList{"Fast", "FastToo", "Slow"}));

        // The dots at the medians, bottom category (the slowest) first.
        QScatterSeries* medians = nullptr;
        QHorizontalStackedBarSeries* bars = nullptr;
        std::vector<QAreaSeries*> bands;
        for (QAbstractSeries* s : chart->series()) {
            if (auto* m = qobject_cast<QScatterSeries*>(s)) medians = m;
            if (auto* b = qobject_cast<QHorizontalStackedBarSeries*>(s)) bars = b;
            if (auto* a = qobject_cast<QAreaSeries*>(s); a && a->name() == RankGroupShadeName) bands.push_back(a);
        }
        ASSERT_NE(medians, nullptr);
        ASSERT_NE(bars, nullptr);
        const double s = workloads[w].scale;
        EXPECT_EQ(medians->points(), (QList<QPointF>{{33 * s, 0}, {11.2 * s, 1}, {11 * s, 2}}));
        // The intervals: a transparent bar up to the low end, then the interval.
        ASSERT_EQ(bars->barSets().size(), 2);
        QBarSet* below = bars->barSets()[0];
        QBarSet* interval = bars->barSets()[1];
        EXPECT_EQ(below->label(), RankBelowSetName);
        EXPECT_EQ(below->color().alpha(), 0);
        EXPECT_EQ(interval->label(), RankIntervalSetName);
        const double lows[] = {30 * s, 10.2 * s, 10 * s}, highs[] = {36 * s, 12.2 * s, 12 * s};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(below->at(i), lows[i]) << i;
            EXPECT_DOUBLE_EQ(below->at(i) + interval->at(i), highs[i]) << i;
        }
        // Fast and FastToo share group 1 on the one band (rows 2 and 1 from the bottom); Slow,
        // group 2, has none.
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0]->color(), RankGroupShadeColor());
        EXPECT_EQ(bands[0]->upperSeries()->points().front().y(), 2.5);
        EXPECT_EQ(bands[0]->lowerSeries()->points().front().y(), 0.5);

        const QString top = BarToolTip(*interval, 2);
        EXPECT_EQ(top.toStdString(),
                  std::string("Fast\n") + workloads[w].title + ": " + (w == 0 ? "11.000" : "5.500") +
                      " ns per call, 95 % interval " + (w == 0 ? "10.000 to 12.000" : "5.000 to 6.000") +
                      " ns\nnet " + (w == 0 ? "9.000" : "4.500") + " ns, 0.00 % slower than the fastest\nrank 1, group 1");
        EXPECT_EQ(BarToolTip(*below, 0), BarToolTip(*interval, 0));
        EXPECT_TRUE(BarToolTip(*interval, 0).startsWith("Slow\n"));
        EXPECT_NE(BarToolTip(*interval, 0).indexOf("200.00 % slower than the fastest\nrank 3, group 2"), -1)
            << BarToolTip(*interval, 0).toStdString();
    }
    EXPECT_EQ(window.Note(ChartViewKind::Rank).toStdString(),
              "12 rounds. Bench 1: " + ResolutionText(rank.Workloads[Workload::Bench1].ResolutionPercent) +
                  "; Bench 2: " + ResolutionText(rank.Workloads[Workload::Bench2].ResolutionPercent) +
                  ". Each shaded band, and each space between two, holds one rank group.");

    EXPECT_EQ(window.ViewText(),
              "workload\trank\tcandidate\tns/call\tci low ns\tci high ns\tnet ns\tslower %\tgroup\n"
              "Bench 1\t1\tFast\t11.000\t10.000\t12.000\t9.000\t0.00\t1\n"
              "Bench 1\t2\tFastToo\t11.200\t10.200\t12.200\t9.200\t1.82\t1\n"
              "Bench 1\t3\tSlow\t33.000\t30.000\t36.000\t31.000\t200.00\t2\n"
              "Bench 2\t1\tFast\t5.500\t5.000\t6.000\t4.500\t0.00\t1\n"
              "Bench 2\t2\tFastToo\t5.600\t5.100\t6.100\t4.600\t1.82\t1\n"
              "Bench 2\t3\tSlow\t16.500\t15.000\t18.000\t15.500\t200.00\t2\n" +
                  std::string(GroupRuleText) + "\n");
    window.CopyData();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), window.ViewText());
    window.SetWorkload(ChartWorkload::Bench2);
    ASSERT_EQ(window.Charts(ChartViewKind::Rank).size(), 1);
    EXPECT_TRUE(window.Charts(ChartViewKind::Rank)[0]->title().startsWith("Bench 2"));
    window.SetWorkload(ChartWorkload::Both);

    // The pictures at the size the view's charts need, as the other views'.
    const ViewCharts view = RankCharts(BuildRankView(ConstructedRank(), ChartWorkload::Both), ChartStyle{});
    for (const char* name : {"rank-view.png", "rank-view.svg"}) {
        const std::string path = std::string(CASEWRIGHT_BINARY_DIR) + "/" + name;
        std::filesystem::remove(path);
        window.SaveChart(path);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        if (std::string(name).ends_with(".png")) {
            const QImage image(QString::fromStdString(path));
            EXPECT_EQ(image.size().width(), PictureSize(view).width());
            EXPECT_GE(image.size().height(), PictureSize(view).height());
        }
    }
}

}  // namespace
}  // namespace casewright::testing
