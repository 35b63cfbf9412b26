// What a user expects of the window beyond its commands, through the real window under the
// offscreen platform: the keys Ctrl+S, Ctrl+P and F1, Print without a printer, Home/End/Page
// Up/Page Down in the candidate list, and the
// Rank dialog and result window (what the default set takes, remembered choices, Esc, Close).
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "support/ScriptedCounter.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HelpWindow.h"
#include "ui/RankDialog.h"
#include "support/FindWidget.h"

namespace casewright {
namespace {

using testing::Find;
using testing::ModalAnswer;
using testing::WhenModalShows;

// These tests drive the real main window with clicks and key events, then read back what a user
// would see: widget texts, the chosen candidate, files on disk. SetUp makes the window active, Key
// sends a key to a widget once that widget's window is active, and Chosen reads the index of the
// selected candidate. Where a command opens a modal dialog, the answer is registered with
// WhenModalShows before the click or key, because that call returns after the dialog has closed.
// WindowRank adds a scripted counter and small run settings on top, so that a whole Rank fits in a
// test.
class WindowHabits : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    // A key as the user types it into the widget's window, which is the active one.
    void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Activation is repeated for each key because a test may have opened another window since
        // SetUp. Qt matches shortcuts against the active window, so the events are processed
        // before the key is sent, and again after it so that its effects are in place when the
        // test looks.
        to->window()->activateWindow();
        QApplication::setActiveWindow(to->window());
        QCoreApplication::processEvents();
        QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }
    int Chosen() { return window->Form().FunctionSelectionRadioGroup.ItemIndex(); }
};

TEST_F(WindowHabits, CtrlSSavesCtrlPPrintsAndF1OpensTheHelpPage) {
    W().FunctionSelectionItems[1]->click();
    W().ValidateButton->click();
    bool saveDialog = false;
    {
        const ModalAnswer answer = WhenModalShows([&](QWidget* modal) {
            // The dialog is rejected whatever its type, so a wrong dialog shows up as a failed
            // expectation below and does not leave the test waiting in a modal loop. Nothing is
            // saved.
            saveDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
            static_cast<QDialog*>(modal)->reject();
        });
        // The three keys go to three different widgets, here the report, then a candidate's radio
        // button, then the Validate button, so the shortcuts must work wherever the focus is.
        Key(W().ReportRichEdit, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_TRUE(saveDialog);
    EXPECT_TRUE(W().SaveReportSpeedButton->toolTip().endsWith("(Ctrl+S)")) << W().SaveReportSpeedButton->toolTip().toStdString();
    EXPECT_TRUE(W().PrintReportSpeedButton->toolTip().endsWith("(Ctrl+P)"));

    const QString pdf = directory.filePath("report.pdf");
    window->SetPrintOutputFile(pdf);
    Key(W().FunctionSelectionItems[1], Qt::Key_P, Qt::ControlModifier);
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
    // missing and an empty PDF.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    EXPECT_EQ(window->HelpPage(), nullptr);
    Key(W().ValidateButton, Qt::Key_F1);
    QWidget* help = window->HelpPage();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QString page = Find<QTextBrowser>(help, "HelpPage")->toPlainText();
    for (const char* said : {"Validate All", "Benchmark All", "Ctrl+S", "Esc", "Home, End, Page Up and Page Down"})
        EXPECT_TRUE(page.contains(said)) << said;
    help->grab().save(CASEWRIGHT_BINARY_DIR "/help-window.png");
    // Esc closes it, and Close has its mnemonic.
    EXPECT_EQ(help->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->text(), "&Close");
    help->activateWindow();
    QApplication::setActiveWindow(help);
    // The key goes to the text browser inside the help window, so Esc has to work from the child
    // widget. The window is still read afterwards, so closing must hide it and not delete it.
    Key(help->findChild<QTextBrowser*>(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

TEST_F(WindowHabits, WithoutAPrinterPrintWritesAPdfFileTheUserNames) {
    // The file dialog is expected from Print where no printer exists, so the test has no meaning
    // on a machine with one.
    if (!QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    W().FunctionSelectionItems[1]->click();
    W().ValidateButton->click();
    QStringList filters;
    {
        const ModalAnswer answer = WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            // The name is given without a suffix or a folder, yet the file is looked for below as
            // printed.pdf in the test's directory. Both the suffix and the starting folder must
            // therefore come from the program.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("printed");
            // The accept button is found by its role, which does not depend on its label. The
            // return leaves the loop at once, since the click closes the dialog whose buttons are
            // being walked.
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                if (dialog->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    return button->click();
        });
        W().PrintReportSpeedButton->click();
    }
    EXPECT_EQ(filters, QStringList{"PDF files (*.pdf)"});
    std::ifstream pdf(directory.filePath("printed.pdf").toStdString(), std::ios::binary);
    // The buffer starts as five null characters, so a missing or shorter file gives a plain
    // mismatch with "%PDF-".
    std::string head(5, '\0');
    pdf.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}

TEST_F(WindowHabits, HomeEndAndPageKeysChooseInTheCandidateList) {
    W().FunctionSelectionItems[3]->click();
    // click() on a button does not move the keyboard focus, so it is set here. Starting from row 3
    // means that End and Home both have to move the choice.
    W().FunctionSelectionItems[3]->setFocus();
    Key(W().FunctionSelectionItems[3], Qt::Key_End);
    EXPECT_EQ(Chosen(), CandidateCount - 1);
    EXPECT_EQ(SelectedFunction, CandidateTable()[CandidateCount - 1].Entry);
    Key(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(Chosen(), 0);
    EXPECT_EQ(SelectedFunction, CandidateTable()[0].Entry);
    // A page is the list's visible rows, less one.
    Key(QApplication::focusWidget(), Qt::Key_PageDown);
    // The step depends on the height of the list, so it is measured: from row 0 the new index is
    // the page itself. If it were 14, the next Page Down must reach 28 and Page Up must return to
    // 14.
    const int page = Chosen();
    EXPECT_GT(page, 1);
    QScrollArea* scroll = W().FunctionSelectionScroll;
    QRadioButton* item = W().FunctionSelectionItems[static_cast<std::size_t>(page)];
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), item);
    // The item's rectangle is translated to viewport coordinates, and contains() wants all of it
    // inside, so a row cut off at the edge fails.
    const QRect shown(item->mapTo(scroll->viewport(), QPoint(0, 0)), item->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the chosen item is in sight";
    Key(item, Qt::Key_PageDown);
    EXPECT_EQ(Chosen(), 2 * page);
    Key(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(Chosen(), page);
}

// The dialog's fastest set says where its order comes from before the Rank runs, and the
// dialog keeps the set, the budget and the seed choice of the last accepted Rank.
TEST_F(WindowHabits, TheRankDialogSaysWhatTheFastestSetTakesAndRemembersTheChoice) {
    std::vector<std::string> names;
    for (const CandidateRow& row : CandidateTable()) names.push_back(row.Name);
    {
        RankDialog dialog(nullptr, names, 5, 111);
        auto* source = Find<QLabel>(&dialog, "RankFastestSource");
        EXPECT_TRUE(source->text().contains("no Benchmark All")) << source->text().toStdString();
        EXPECT_TRUE(source->text().contains("one quick round of all 121 candidates"));
        // A full path goes in and the label shows the file name without its folders.
        dialog.SetFastestSource("/somewhere/UpperCase_3.6.5_Benchmark_x_20270104-101500.json");
        EXPECT_EQ(source->text(), "By UpperCase_3.6.5_Benchmark_x_20270104-101500.json");
        EXPECT_TRUE(Find<QRadioButton>(&dialog, "RankFastestRadio")->isChecked());
        EXPECT_EQ(Find<QLineEdit>(&dialog, "RankSeedEdit")->text(), "111");
        dialog.grab().save(CASEWRIGHT_BINARY_DIR "/rank-dialog.png");

        Find<QRadioButton>(&dialog, "RankAllRadio")->setChecked(true);
        Find<QSpinBox>(&dialog, "RankBudgetSeconds")->setValue(17);
        Find<QSpinBox>(&dialog, "RankFastestCount")->setValue(9);
        Find<QLineEdit>(&dialog, "RankSeedEdit")->setText("4242");
        Find<QCheckBox>(&dialog, "RankKeepSeed")->setChecked(true);
        // Accepting stores the choice outside the dialog object, which is destroyed at the end of
        // this block; the next dialog has to find the values again.
        dialog.accept();
    }
    {
        RankDialog again(nullptr, names, 5, 222);
        EXPECT_TRUE(Find<QRadioButton>(&again, "RankAllRadio")->isChecked());
        EXPECT_EQ(Find<QSpinBox>(&again, "RankBudgetSeconds")->value(), 17);
        EXPECT_EQ(Find<QSpinBox>(&again, "RankFastestCount")->value(), 9);
        // The kept seed 4242 wins over the 222 passed to the constructor, because the keep box was
        // checked when the first dialog was accepted.
        EXPECT_EQ(Find<QLineEdit>(&again, "RankSeedEdit")->text(), "4242") << "the seed kept";
        EXPECT_EQ(again.Choice().Set, "all");
        EXPECT_EQ(again.Choice().Seconds, 17);
        Find<QCheckBox>(&again, "RankKeepSeed")->setChecked(false);
        again.accept();
    }
    {
        // A new seed each time once it is not kept; a cancelled dialog remembers nothing.
        RankDialog third(nullptr, names, 5, 333);
        EXPECT_EQ(Find<QLineEdit>(&third, "RankSeedEdit")->text(), "333");
        Find<QSpinBox>(&third, "RankBudgetSeconds")->setValue(99);
        third.reject();
    }
    RankDialog fourth(nullptr, names, 5, 444);
    // The rejected 99 left no trace, so the budget is still the 17 accepted earlier.
    EXPECT_EQ(Find<QSpinBox>(&fourth, "RankBudgetSeconds")->value(), 17);
}

// The window's Rank: the dialog says there is no Benchmark All; the result window closes with
// Esc and its Close has a mnemonic.
class WindowRank : public WindowHabits {
protected:
    void SetUp() override {
        WindowHabits::SetUp();
        counter.FrequencyValue = 1'000'000'000;
        // The product is 449,700 ticks, which is 449.7 microseconds at the frequency of
        // 1,000,000,000 ticks per second set above.
        counter.Step = 4 * 75 * 1499;
        // The frequency is read again after the scripted value is set, so that the Rank works with
        // that value.
        ReadCounterFrequency();
        // This is a reference to the window's own settings, so the changes apply to the Rank the
        // test starts from the button.
        RankRunSettings& settings = window->RankSettings();
        settings.Passes = {{4, 1}};
        settings.MaxRounds = 2;
        settings.MinRounds = 1000;
        settings.Statistics.Bootstrap.Resamples = 50;
    }
    void TearDown() override {
        WindowHabits::TearDown();
        ReadCounterFrequency();
    }
    testing::ScriptedCounter counter;
    // Declared after counter, so it is built after it and destroyed before it; the override must
    // not outlive the counter it is given.
    testing::BenchmarkCounterOverride counterOverride{counter};
};

TEST_F(WindowRank, TheResultWindowClosesWithEscAndItsCloseHasAMnemonic) {
    QString source;
    {
        const ModalAnswer answer = WhenModalShows([&](QWidget* dialog) {
            // The text is copied while the dialog is open, since the dialog may be gone when the
            // click returns.
            source = Find<QLabel>(dialog, "RankFastestSource")->text();
            Find<QRadioButton>(dialog, "RankCheckedRadio")->setChecked(true);
            auto* list = Find<QListWidget>(dialog, "RankCandidateList");
            list->item(1)->setCheckState(Qt::Checked);
            list->item(2)->setCheckState(Qt::Checked);
            static_cast<QDialog*>(dialog)->accept();
        });
        // The click must return with the Rank finished, because the result window is read right
        // after it with no further wait.
        W().RankSpeedButton->click();
    }
    EXPECT_TRUE(source.contains("no Benchmark All")) << source.toStdString();
    QWidget* result = window->RankResultWindow();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->isVisible());
    EXPECT_EQ(result->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->text(), "&Close");
    result->activateWindow();
    QApplication::setActiveWindow(result);
    Key(window->RankResultText(), Qt::Key_Escape);
    EXPECT_FALSE(result->isVisible());
}

}  // namespace
}  // namespace casewright
