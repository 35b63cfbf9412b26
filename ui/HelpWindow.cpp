/*
 * Builds the help window around one block of HTML. The constructor hands HelpPageText to a
 * read-only text browser, puts a Close button below it, and sizes the window to the font and the
 * screen. The button and the Esc key both end in QWidget::close, and the child widgets belong to
 * the window through Qt's parent links.
 */
#include "ui/HelpWindow.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace casewright {

// The text is fixed, so its figures must be kept in step by hand: 121 is the reference plus 30
// algorithms times 4 copies. As a raw literal it needs no escapes for its quotes, but a closing
// parenthesis directly followed by a double quote would end it early. Line breaks in it are plain
// white space to HTML.
QString HelpPageText() {
    return R"(<h2>Casewright</h2>
<p>Casewright validates and benchmarks 121 implementations of <i>UpperCase</i>: the library's reference and
30 algorithms, each in four alignment copies (_a to _d, entered at offsets 0, 4, 8 and C of a 16-byte
code line).</p>
<h3>Choosing a candidate</h3>
<p>Click a name in <b>Function Selection</b>, or move with the arrow keys, Home, End, Page Up and Page Down.
Validate and Benchmark run the chosen candidate.</p>
<h3>Commands</h3>
<ul>
<li><b>Validate</b>: twelve tests against the reference; the report gets "Passed" or "Failed", the
Validation field turns green or red. A failed line's tooltip names the test it failed.</li>
<li><b>Validate All</b>: every candidate, then a block in the validation result file. The status line
at the top says how many passed and names the failed ones with their test.</li>
<li><b>Benchmark</b>: both workloads; the line holds Bench 1, Bench 2 and their total (lower is
faster). The line's tooltip and the status line give the per-call figures.</li>
<li><b>Benchmark All</b>: every candidate, then a block in the benchmark result file and a JSON
file beside it. Esc stops after the current candidate (no block is written then).</li>
<li><b>Spread Test</b>, <b>Bench Test 1</b>, <b>Bench Test 2</b>: repeated benchmarks that show the
run-to-run spread.</li>
<li><b>Clean Results</b>: keeps each candidate's fastest result. <b>Align Check</b>: lists every
candidate's entry offset and flags an algorithm whose copies share one.</li>
<li><b>Clear</b> empties the report; the report can also be edited.</li>
</ul>
<p>Sorting and the spreads read only benchmark results; validation lines, Align Check's lines and
typed text keep their places.</p>
<h3>Fields on the right</h3>
<p>The largest run-to-run spread between two results of one candidate (green up to 2 %, yellow up
to 5 %, red above; a click copies it), and the largest spread between the alignment copies of one
algorithm.</p>
<h3>Tool bar</h3>
<p>Save (Ctrl+S), Print (Ctrl+P; without a printer it writes a PDF file), About, Rank (interleaved
rounds with intervals and tie groups), Charts. The report's context menu opens the charts and the
Rank too.</p>
<h3>Keys</h3>
<p>Ctrl+S save, Ctrl+P print, F1 this page, Esc stops a run after its current candidate, Enter or
Space presses the focused button.</p>
<h3>Files</h3>
<p>The result files and the JSON files are written to the current directory, named after the
machine. The window remembers its size and place, and the Rank dialog its choices.</p>)";
}

// Qt::Window gives it a frame of its own even with a parent, which still owns and deletes it.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), page_(new QTextBrowser(this)) {
    setObjectName("HelpWindow");
    setWindowTitle("Casewright Help");
    auto* layout = new QVBoxLayout(this);
    page_->setObjectName("HelpPage");
    page_->setHtml(HelpPageText());
    page_->setOpenExternalLinks(false);
    // Stretch 1 gives the page the extra height when the window grows; the button row keeps its
    // own.
    layout->addWidget(page_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText("&Close");
    // Close has the reject role, so the box reports its click as `rejected`.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
    // A plain QWidget does not close on Esc as a QDialog does, hence the shortcut.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // About 70 characters wide and 30 lines high, within the screen's free room.
    const QSize wanted(70 * fontMetrics().averageCharWidth(), 30 * fontMetrics().lineSpacing());
    // The parent's screen is asked for because this window has not been shown yet; without a
    // parent its own is used.
    const QScreen* shown = parent ? parent->screen() : screen();
    // boundedTo takes the smaller width and the smaller height separately. With 7-pixel characters
    // and a line spacing and font height of 16, 490 x 480 is wanted; a free area of 800 x 480
    // allows 784 x 432, so the window becomes 490 x 432.
    resize(shown ? wanted.boundedTo(shown->availableGeometry().size() - QSize(16, 3 * fontMetrics().height())) : wanted);
}

}  // namespace casewright
