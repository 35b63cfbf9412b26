// The real window under Qt's offscreen platform, driven through its widgets.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <sstream>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FiguresStatus.h"
#include "ui/MainUnit.h"
#include "support/TemporaryFiles.h"

namespace casewright {
namespace {

using testing::ReadBytes;
using testing::TestApplication;
using testing::WhenModalShows;

QColor Background(QWidget* widget) { return widget->palette().color(QPalette::Base); }

// The name of the table's last row, the last item of the list.
QString LastName() { return CandidateTable()[CandidateCount - 1].Name; }

// Answers the next save dialog as its user would: a file name, taken in the directory the
// dialog shows, and Save; or Cancel when there is none. `shown` receives the dialog first.
[[nodiscard]] testing::ModalAnswer AnswerSaveDialog(std::optional<QString> name,
                                                    std::function<void(QFileDialog*)> shown = {}) {
    return WhenModalShows([name, shown](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (shown) shown(dialog);
        if (!name) return dialog->reject();
        // Typed over the proposed name, as the name field has the focus.
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->setText(*name);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) return button->click();
        ADD_FAILURE() << "the save dialog has no Save button";
    });
}

using MainWindowTest = testing::MainWindowFixture;

TEST_F(MainWindowTest, StartUpState) {
    EXPECT_TRUE(W().FunctionSelectionItems.at(0)->isChecked());
    ASSERT_EQ(W().FunctionSelectionItems.size(), std::size_t{CandidateCount});
    EXPECT_EQ(W().FunctionSelectionItems.back()->text(), LastName());
    EXPECT_EQ(SelectedFunction, &UpperCase);
    EXPECT_EQ(ReportText(), "");
    EXPECT_EQ(window->Form().ReportRichEdit.Count(), 0);
    EXPECT_EQ(W().AlignCheckEdit->text(), "AlignCheckEdit");
    for (QLineEdit* edit : {W().ValidationEdit, W().RuntimeEdit, W().SpreadBench1Edit, W().FunctionNameEdit,
                            W().MaxSpreadBenchPercentageEdit, W().AlignFunctionName2Edit})
        EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
    const std::string title = window->windowTitle().toStdString();
    EXPECT_EQ(title.rfind("Casewright for Velotrix Version 3.6.5   (", 0), 0u) << title;
    StringVar description = CpuDescriptionText();
    EXPECT_NE(title.find(" : " + StringBytes(description.Get()) + ")"), std::string::npos) << title;
    EXPECT_EQ(W().ValidateButton->text(), "Validate");
    EXPECT_EQ(W().CleanResultsButton->toolTip(),
              "Removes multiple results from same function. Preserves the fastest result");
    // The listed fields are skipped by Tab; AlignCheckEdit keeps its tab stop.
    EXPECT_EQ(W().ValidationEdit->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(W().ReportRichEdit->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(W().AlignCheckEdit->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(window->About().isVisible());
}

TEST_F(MainWindowTest, ChoosingACandidateByClickAndValidatingIt) {
    const int row = 57;  // UpperCase_RUK_IA32_1_a
    W().FunctionSelectionItems[row]->click();
    EXPECT_EQ(SelectedFunction, CandidateTable()[row].Entry);
    W().ValidateButton->click();
    EXPECT_EQ(ReportText(), QString("UpperCase_RUK_IA32_1_a\t8\tPassed"));
    // The second field stands at the first tab stop, 120 points from the pane's left edge.
    const QList<QTextOption::Tab> tabs = W().ReportRichEdit->document()->defaultTextOption().tabs();
    ASSERT_EQ(tabs.size(), 5);
    const double pixelsPerPoint = W().ReportRichEdit->logicalDpiX() / 72.0;
    const double points[] = {120, 140, 170, 200, 240};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(tabs[i].position, points[i] * pixelsPerPoint);
    const QTextLine line = W().ReportRichEdit->document()->firstBlock().layout()->lineAt(0);
    const int digitAt = static_cast<int>(QString("UpperCase_RUK_IA32_1_a\t").size());
    EXPECT_NEAR(line.cursorToX(digitAt) - line.cursorToX(0), 120 * pixelsPerPoint, 1.0);
    EXPECT_EQ(Background(W().ValidationEdit), QColor(0, 128, 0));
    EXPECT_EQ(W().ValidateButton->text(), "Validate");

    // The reference fails its last test and shows red.
    W().FunctionSelectionItems[0]->click();
    W().ValidateButton->click();
    EXPECT_EQ(ReportText().split('\n').last(), QString("UpperCase_RTL_IA32_1\t8\tFailed"));
    EXPECT_EQ(Background(W().ValidationEdit), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, AlignCheckListsEveryCandidateAndClearEmptiesTheReport) {
    W().AlignCheckButton->click();
    const QStringList lines = ReportText().split('\n');
    ASSERT_EQ(lines.size(), CandidateCount);
    EXPECT_EQ(lines[0], "UpperCase_RTL_IA32_1\t8");
    EXPECT_EQ(lines.back(), LastName() + "\t8");
    EXPECT_EQ(W().AlignCheckEdit->text(), "");
    EXPECT_EQ(Background(W().AlignCheckEdit), QColor(0, 128, 0));
    EXPECT_TRUE(W().FunctionSelectionItems.back()->isChecked());

    W().ClearButton->click();
    EXPECT_EQ(ReportText(), "");
    EXPECT_EQ(window->Form().ReportRichEdit.Count(), 0);
    EXPECT_EQ(Background(W().AlignCheckEdit), QColor(0, 128, 0));  // nothing else changes
}

TEST_F(MainWindowTest, TypedReportLinesBecomeReportLines) {
    W().ReportRichEdit->setPlainText("one\ttwo\nthree");
    EXPECT_EQ(window->Form().ReportRichEdit.Lines(), (std::vector<std::string>{"one\ttwo", "three"}));
}

TEST_F(MainWindowTest, SaveWritesTheReportWithCrLf) {
    W().FunctionSelectionItems[1]->click();
    W().ValidateButton->click();
    W().FunctionSelectionItems[2]->click();
    W().ValidateButton->click();
    const std::string path = directory.filePath("saved.txt").toStdString();
    QStringList filters;
    {
        const auto answer = AnswerSaveDialog("saved.txt", [&](QFileDialog* dialog) { filters = dialog->nameFilters(); });
        W().SaveReportSpeedButton->click();
    }
    EXPECT_EQ(ReadBytes(path), "UpperCase_RTL_GEN_a\t4\tPassed\r\nUpperCase_RTL_GEN_b\t8\tPassed");
    // The dialog shows the filter's text; its pattern is the part after the bar.
    EXPECT_EQ(filters, QStringList{"Text files (*.txt)"});

    // Cancel writes nothing.
    std::filesystem::remove(path);
    {
        const auto answer = AnswerSaveDialog(std::nullopt);
        W().SaveReportSpeedButton->click();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A name typed without an extension gets the filter's; one typed with an extension keeps it.
TEST_F(MainWindowTest, ANameTypedWithoutAnExtensionIsSavedAsTxt) {
    W().FunctionSelectionItems[1]->click();
    W().ValidateButton->click();
    const struct {
        const char* Typed;
        const char* Written;
    } cases[] = {{"typed", "typed.txt"}, {"typed.TXT", "typed.TXT"}, {"notes.log", "notes.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        {
            const auto answer = AnswerSaveDialog(c.Typed);
            W().SaveReportSpeedButton->click();
        }
        EXPECT_EQ(ReadBytes(directory.filePath(c.Written).toStdString()), "UpperCase_RTL_GEN_a\t4\tPassed");
        EXPECT_FALSE(QFileInfo::exists(directory.filePath(c.Typed)) && QString(c.Typed) != c.Written);
    }
}

TEST_F(MainWindowTest, AnErrorFromAHandlerIsShownInAMessageBoxAndTheWindowStaysUsable) {
    W().AlignCheckButton->click();
    QString shown;
    {
        // The message box opens once the dialog has closed: its answer starts from the dialog's.
        std::optional<testing::ModalAnswer> message;
        const auto answer = AnswerSaveDialog("no-such-directory/saved.txt", [&](QFileDialog*) {
            message.emplace([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                shown = box->text();
                box->accept();
            });
        });
        W().SaveReportSpeedButton->click();
    }
    EXPECT_TRUE(shown.contains("saved.txt")) << shown.toStdString();
    EXPECT_TRUE(window->isEnabled());
    W().ClearButton->click();
    EXPECT_EQ(ReportText(), "");
}

TEST_F(MainWindowTest, AnAllocationFailureInAHandlerShowsOutOfMemoryAndTheWindowGoesOn) {
    // The Validate command's handler, as the window runs it, fails to allocate.
    auto validate = window->Form().ValidateButton.OnClick;
    window->Form().ValidateButton.OnClick = [] { throw std::bad_alloc(); };
    QString shown;
    {
        const auto answer = WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->accept();
        });
        W().ValidateButton->click();
    }
    EXPECT_EQ(shown, "Out of memory");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->ExitCode(), -1);
    // The window goes on: the next command runs.
    window->Form().ValidateButton.OnClick = validate;
    W().AlignCheckButton->click();
    EXPECT_EQ(ReportText().split('\n').size(), CandidateCount);
}

// A batch run has nobody to answer a message box: the message goes to standard error and the
// run ends with exit code 1.
TEST(UnattendedWindow, AnAllocationFailureEndsTheBatchRunWithOutOfMemory) {
    TestApplication();
    TMainWindow window(std::vector<std::string>{"-v"});
    ::testing::internal::CaptureStderr();
    window.RunHandler([] { throw std::bad_alloc(); });
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "casewright: Out of memory\n");
    EXPECT_EQ(window.ExitCode(), 1);
}

TEST_F(MainWindowTest, PrintWritesEveryPageIntoOneJob) {
    for (int i = 0; i < 3; ++i) W().AlignCheckButton->click();  // three lines per candidate: several pages
    const QString path = directory.filePath("report.pdf");
    window->SetPrintOutputFile(path);
    W().PrintReportSpeedButton->click();
    const std::string pdf = ReadBytes(path.toStdString());
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    int pages = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1)) ++pages;
    EXPECT_GE(pages, 3);
    EXPECT_NE(pdf.find("/Title"), std::string::npos);
}

TEST_F(MainWindowTest, AClickOnTheLargestSpreadCopiesItToTheClipboard) {
    window->Form().MaxSpreadBenchPercentageEdit.SetText("3.4");
    QGuiApplication::clipboard()->clear();
    QLineEdit* edit = W().MaxSpreadBenchPercentageEdit;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3.4");
    EXPECT_EQ(edit->selectedText(), "3.4");
}

TEST_F(MainWindowTest, TheAboutWindowIsModalWithOkAsDefault) {
    QString product, details;
    bool wasModal = false, okDefault = false;
    {
        const auto answer = WhenModalShows([&](QWidget* modal) {
            wasModal = modal == &window->About();
            product = window->About().ProductName->text();
            details = window->About().Details->text();
            window->About().grab().save(CASEWRIGHT_BINARY_DIR "/about-window.png");
            okDefault = window->About().OKButton->isDefault();
            window->About().OKButton->click();
        });
        W().AboutSpeedButton->click();
    }
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(product, "Product Name: Casewright");
    // What the About button's tooltip promises: the version, the processor and the system.
    EXPECT_EQ(details, QString::fromStdString("Version: " + StringBytes(StringVar(ProgramVersionText()).Get()) +
                                              "\nProcessor: " + StringBytes(StringVar(CpuDescriptionText()).Get()) +
                                              "\nSystem: " + StringBytes(StringVar(OsVersionText()).Get())));
    EXPECT_NE(W().AboutSpeedButton->toolTip().indexOf("version, processor and operating system"), -1);
    EXPECT_TRUE(okDefault);
    EXPECT_EQ(window->About().windowTitle(), "About");
    EXPECT_FALSE(window->About().isVisible());
}

TEST_F(MainWindowTest, ValidateAllShowsItsRunAndIsRenderedToAPicture) {
    W().ValidateAllButton->click();
    const QStringList lines = ReportText().split('\n');
    ASSERT_EQ(lines.size(), CandidateCount);
    EXPECT_EQ(lines[0], "UpperCase_RTL_IA32_1\t8\tFailed");
    EXPECT_EQ(lines.filter("\tPassed").size(), CandidateCount - 1);
    EXPECT_EQ(W().ValidateAllButton->text(), "Validate All");
    EXPECT_TRUE(std::filesystem::exists(window->Form().ValidationFileName));
    EXPECT_EQ(W().Progress->value(), W().Progress->maximum());
    const QString picture = QString(CASEWRIGHT_BINARY_DIR) + "/main-window-after-validate-all.png";
    EXPECT_TRUE(window->grab().save(picture));
}

TEST_F(MainWindowTest, ReturnAndEnterOnAFocusedButtonPressItAsSpaceDoes) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // A push button: Align Check lists every candidate.
        W().ClearButton->click();
        W().AlignCheckButton->setFocus();
        QTest::keyClick(window->windowHandle(), key);
        EXPECT_EQ(window->Form().ReportRichEdit.Count(), CandidateCount);
        // A speed button: About opens.
        bool shown = false;
        const auto answer = WhenModalShows([&](QWidget* modal) {
            shown = modal == &window->About();
            window->About().OKButton->click();
        });
        W().AboutSpeedButton->setFocus();
        QTest::keyClick(window->windowHandle(), key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, 10000));
    }
}

// Whether the item lies whole in the part of the list on show.
bool ItemInSight(MainWidgets& w, int item) {
    QWidget* viewport = w.FunctionSelectionScroll->viewport();
    QWidget* button = w.FunctionSelectionItems.at(static_cast<std::size_t>(item));
    const QRect at(button->mapTo(viewport, QPoint(0, 0)), button->size());
    return viewport->rect().contains(at);
}

TEST_F(MainWindowTest, AfterARunOverAllCandidatesTheChosenOneIsInSight) {
    auto inSight = [&](int item) { return ItemInSight(W(), item); };
    ASSERT_TRUE(inSight(0));
    const int last = CandidateCount - 1;
    ASSERT_FALSE(inSight(last));  // the list is longer than its part on show
    W().AlignCheckButton->click();
    EXPECT_TRUE(W().FunctionSelectionItems[last]->isChecked());
    EXPECT_TRUE(inSight(last));
}

// The list shows its two columns where each has the width of the longest name, else one; a
// name is never cut.
TEST_F(MainWindowTest, TheListHasTwoColumnsWhereTheyFitAndOneElse) {
    const int half = (CandidateCount + 1) / 2;
    const struct {
        const char* Width;
        int Pixels;
        bool TwoColumns;
    } widths[] = {{"wide", 2400, true}, {"its smallest", 0, false}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.Width);
        window->resize(std::max(w.Pixels, window->minimumSizeHint().width()), window->height());
        QRadioButton* first = W().FunctionSelectionItems[0];
        QRadioButton* secondColumnsFirst = W().FunctionSelectionItems[static_cast<std::size_t>(half)];
        // The list lays itself out again after the resize has reached it, which on a slow
        // build takes more than a pass or two of the event loop.
        static_cast<void>(QTest::qWaitFor([&] { return (secondColumnsFirst->y() == first->y()) == w.TwoColumns; }, 5000));
        if (w.TwoColumns) {
            EXPECT_EQ(secondColumnsFirst->y(), first->y());
            EXPECT_GE(secondColumnsFirst->x(), first->x() + first->sizeHint().width());
        } else {
            EXPECT_EQ(secondColumnsFirst->x(), first->x());
            EXPECT_GT(secondColumnsFirst->y(), first->y());
        }
        QWidget* viewport = W().FunctionSelectionScroll->viewport();
        for (QRadioButton* item : W().FunctionSelectionItems) {
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
            EXPECT_LE(item->mapTo(viewport, QPoint(item->width(), 0)).x(), viewport->width())
                << item->text().toStdString();
        }
    }
}

// However an item is chosen, the list scrolls to show it whole.
TEST_F(MainWindowTest, TheChosenItemIsScrolledIntoSightHoweverItWasChosen) {
    const int last = CandidateCount - 1;
    ASSERT_FALSE(ItemInSight(W(), last));  // the list is longer than its part on show
    // The arrow keys: Down from the first item moves the check down the list, past the part
    // on show; every item it lands on is in sight.
    W().FunctionSelectionItems[0]->setFocus();
    int lastChecked = 0;
    for (int step = 0; step < 70; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        const int checked = W().FunctionSelectionButtons->checkedId();
        ASSERT_GE(checked, 0);
        EXPECT_TRUE(ItemInSight(W(), checked)) << "item " << checked << " after " << step + 1 << " Down";
        EXPECT_EQ(window->Form().FunctionSelectionRadioGroup.ItemIndex(), checked);
        lastChecked = checked;
    }
    EXPECT_GT(lastChecked, 30);  // the keys did move far down the list
    // Code: the form's index.
    window->Form().FunctionSelectionRadioGroup.SetItemIndex(0);
    EXPECT_TRUE(ItemInSight(W(), 0));
    window->Form().FunctionSelectionRadioGroup.SetItemIndex(last);
    EXPECT_TRUE(ItemInSight(W(), last));
    // A click on an item only partly on show: scroll back to the top, click the first item
    // cut by the bottom edge.
    W().FunctionSelectionScroll->verticalScrollBar()->setValue(0);
    QWidget* viewport = W().FunctionSelectionScroll->viewport();
    int partly = -1;
    for (int i = 0; i < CandidateCount && partly < 0; ++i) {
        QWidget* b = W().FunctionSelectionItems[static_cast<std::size_t>(i)];
        const QRect at(b->mapTo(viewport, QPoint(0, 0)), b->size());
        if (at.top() < viewport->height() && at.bottom() >= viewport->height()) partly = i;
    }
    ASSERT_GE(partly, 0);
    QTest::mouseClick(W().FunctionSelectionItems[static_cast<std::size_t>(partly)], Qt::LeftButton, {}, QPoint(8, 2));
    EXPECT_EQ(window->Form().FunctionSelectionRadioGroup.ItemIndex(), partly);
    EXPECT_TRUE(ItemInSight(W(), partly));
}

TEST_F(MainWindowTest, TheSaveDialogOpensWhereTheResultFilesAreWritten) {
    QString shownDirectory, proposed;
    QStringList filters;
    {
        const auto answer = WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            shownDirectory = dialog->directory().canonicalPath();
            proposed = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        W().SaveReportSpeedButton->click();
    }
    EXPECT_EQ(shownDirectory, QDir(directory.path()).canonicalPath());
    EXPECT_NE(shownDirectory, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_EQ(QFileInfo(proposed).fileName().toStdString(), window->Form().ResultsFileName);
    EXPECT_EQ(filters, QStringList{"Text files (*.txt)"});
}

// The status line: the figures come first and keep their whole width where the line has it,
// a warning gets the room they leave; a part that does not fit ends in an ellipsis, and each
// part's tooltip is its whole text.
TEST_F(MainWindowTest, TheStatusLineShowsTheFiguresFirstAndElidesWhatDoesNotFit) {
    const std::string figures = "UpperCase_VAM_SSE2_6_c  Bench 1: 8.82 ns/call, median 8.84, err 0.1 %, net 2.44 ns"
                                "  Bench 2: 28.35 ns/call, median 28.69, err 1.2 %, net 23.71 ns";
    const std::string warning = "the processor's frequency changed during the run: the scores of this run are not "
                                "comparable with others; the machine was under load (load average 7.5)";
    window->Form().Figures.Show("UpperCase_VAM_SSE2_6_c	8	100	200	300", figures);
    window->Form().Figures.SetWarnings({warning});
    QCoreApplication::processEvents();
    auto* figuresLabel = static_cast<ElidedLabel*>(W().FiguresLabel);
    auto* warningsLabel = static_cast<ElidedLabel*>(W().WarningsLabel);
    ASSERT_TRUE(warningsLabel->isVisible());
    const struct {
        const char* Width;
        int Pixels;  // the window's width
        bool FiguresWhole;
    } widths[] = {{"wide", 3000, true}, {"the design's", 1009, false}, {"narrow", 700, false}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.Width);
        window->resize(std::max(w.Pixels, window->minimumSizeHint().width()), window->height());
        QCoreApplication::processEvents();
        // The figures first, the warning after them, both inside the status line.
        EXPECT_EQ(figuresLabel->x(), 0);
        EXPECT_GE(warningsLabel->x(), figuresLabel->x() + figuresLabel->width());
        EXPECT_LE(warningsLabel->x() + warningsLabel->width(), W().Status->width());
        const QString shownFigures = figuresLabel->ShownText();
        if (w.FiguresWhole) {
            // The whole of the Bench 2 figures shows, whatever the warning's length.
            EXPECT_LE(figuresLabel->WholeWidth(), W().Status->width());
            EXPECT_EQ(shownFigures.toStdString(), figures);
            EXPECT_FALSE(warningsLabel->ShownText().isEmpty());
        } else {
            EXPECT_TRUE(shownFigures.endsWith(QChar(0x2026))) << shownFigures.toStdString();
            EXPECT_TRUE(QString::fromStdString(figures).startsWith(shownFigures.chopped(1)));
        }
        const QString shownWarning = warningsLabel->ShownText();
        // However narrow, the warning keeps a word in sight.
        EXPECT_GE(shownWarning.size(), 2) << shownWarning.toStdString();
        if (shownWarning.toStdString() != warning) {
            EXPECT_TRUE(shownWarning.endsWith(QChar(0x2026))) << shownWarning.toStdString();
        }
        EXPECT_EQ(figuresLabel->toolTip().toStdString(), figures);
        EXPECT_EQ(warningsLabel->toolTip().toStdString(), warning);
        EXPECT_EQ(figuresLabel->text().toStdString(), figures);
    }
    window->grab().save(CASEWRIGHT_BINARY_DIR "/main-window-status-line.png");
}

// The dialog helper of these tests fails clearly instead of hanging or writing through gone
// references.
TEST(ModalAnswer, NoWindowWithinTheDeadlineIsAFailure) {
    TestApplication();
    EXPECT_NONFATAL_FAILURE(
        {
            const auto answer = WhenModalShows([](QWidget*) {}, std::chrono::milliseconds(50));
            static_cast<void>(QTest::qWaitFor([&] { return answer.TimedOut(); }, 10000));
        },
        "no modal window opened within 50 ms");
}

TEST(ModalAnswer, NoWindowBeforeItsEndIsAFailure) {
    TestApplication();
    EXPECT_NONFATAL_FAILURE({ const auto answer = WhenModalShows([](QWidget*) {}); },
                            "no modal window opened while the answer was waiting");
}

TEST(ModalAnswer, AnAnswerThatLeavesTheWindowOpenFailsAndTheWindowIsClosed) {
    TestApplication();
    EXPECT_NONFATAL_FAILURE(
        {
            QMessageBox box(QMessageBox::NoIcon, "Casewright", "left open", QMessageBox::Ok);
            const auto answer = WhenModalShows([](QWidget*) {});  // returns without closing it
            box.exec();  // returns: the helper closed the box
        },
        "the answer left the modal window QMessageBox open");
}

}  // namespace
}  // namespace casewright
