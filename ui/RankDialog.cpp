/*
 * Builds the dialog that asks for a Rank's candidates, time budget and seed, and turns its widgets
 * into a RankChoice. The constructor fills in defaults, lets Recall replace them with remembered
 * settings, and only then connects the change signals to Update. From there Update follows each
 * edit and enables OK only for input Choice can use. Accepting stores the state through Remember,
 * while cancelling leaves the settings as they were. List rows and names_ share one order, which
 * is how a checked row leads back to its candidate name.
 */
#include "ui/RankDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QSettings>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <charconv>

#include "benchmark/RankRounds.h"
#include "ui/MainWidgets.h"

namespace casewright {

namespace {

// Latin-1 maps each byte to one character, so no byte sequence is invalid here.
QString Text(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The whole text must be a number that fits 64 bits. On false `seed` may still have been written,
// as for "12x", so callers must go by the result.
bool ParseSeed(const QString& text, std::uint64_t& seed) {
    const std::string bytes = text.toStdString();
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), seed);
    return !bytes.empty() && error == std::errc() && end == bytes.data() + bytes.size();
}

}  // namespace

// `names` is copied, so the caller's vector need not outlive the dialog. A `chosen` outside the
// rows, such as -1, is allowed: no row starts checked and the copies choice is disabled.
RankDialog::RankDialog(QWidget* parent, const std::vector<std::string>& names, int chosen, std::uint64_t seed,
                       int extraCount)
    : QDialog(parent), names_(names), chosen_(chosen) {
    setObjectName("RankDialog");
    setWindowTitle("Rank");
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    auto* set = new QGroupBox("Candidates");
    auto* setLayout = new QVBoxLayout(set);
    all_ = new QRadioButton(QString("All %1 candidates").arg(names_.size()));
    all_->setObjectName("RankAllRadio");
    setLayout->addWidget(all_);
    auto* fastestRow = new QHBoxLayout;
    fastest_ = new QRadioButton("The fastest");
    fastest_->setObjectName("RankFastestRadio");
    fastest_->setToolTip("By the newest benchmark JSON file of this machine beside the benchmark result file, "
                         "or by one quick round of all candidates when there is none");
    count_ = new QSpinBox;
    count_->setObjectName("RankFastestCount");
    count_->setRange(1, static_cast<int>(names_.size()));
    // With fewer than 20 candidates the default drops to their number, so it stays within the
    // range set above.
    count_->setValue(std::min<int>(RankDefaultFastest, static_cast<int>(names_.size())));
    fastestRow->addWidget(fastest_);
    fastestRow->addWidget(count_);
    fastestRow->addWidget(new QLabel("of the latest Benchmark All"));
    fastestRow->addStretch();
    setLayout->addLayout(fastestRow);
    // Where their order comes from, said before the Rank starts.
    fastestSource_ = new QLabel;
    fastestSource_->setObjectName("RankFastestSource");
    fastestSource_->setWordWrap(true);
    fastestSource_->setIndent(2 * fontMetrics().averageCharWidth());
    setLayout->addWidget(fastestSource_);
    // Algorithm reads only names_ and chosen_, both set in the initializer list, so it can be
    // called before the list widget exists.
    const std::string algorithm = Algorithm();
    copies_ = new QRadioButton(algorithm.empty() ? QString("The four copies of the chosen candidate's algorithm")
                                                 : "The four copies of " + Text(algorithm));
    copies_->setObjectName("RankCopiesRadio");
    copies_->setToolTip("Whether code alignment matters for the algorithm on this machine");
    // Choice indexes names_ by chosen_ for this set without a check of its own; disabling the
    // button whenever there is no algorithm is what keeps that index in range.
    copies_->setEnabled(!algorithm.empty());
    setLayout->addWidget(copies_);
    checked_ = new QRadioButton("The candidates checked in the list");
    checked_->setObjectName("RankCheckedRadio");
    setLayout->addWidget(checked_);
    // The extra candidates, beside the 121 and never in their list: offered only where this
    // processor runs at least one of them.
    extra_ = new QRadioButton(QString("The %1 extra candidates this processor runs").arg(extraCount));
    extra_->setObjectName("RankExtraRadio");
    extra_->setToolTip("Candidates for today's vector units (AVX2, AVX-512BW), outside the list of the " +
                       QString::number(names_.size()));
    allExtra_ = new QRadioButton(QString("All %1 candidates and the %2 extra ones").arg(names_.size()).arg(extraCount));
    allExtra_->setObjectName("RankAllExtraRadio");
    // Disabling matters besides hiding: Recall skips disabled buttons, so a set remembered from a
    // processor with extra candidates cannot select an invisible button here.
    for (QRadioButton* radio : {extra_, allExtra_}) {
        radio->setEnabled(extraCount > 0);
        if (extraCount == 0) radio->hide();
        setLayout->addWidget(radio);
    }
    left->addWidget(set);

    auto* form = new QFormLayout;
    budget_ = new QSpinBox;
    budget_->setObjectName("RankBudgetSeconds");
    budget_->setRange(1, static_cast<int>(RankMaxBudgetSeconds));
    budget_->setValue(RankDefaultSeconds);
    budget_->setSuffix(" s");
    budget_->setToolTip("No round starts that would end after this time; the Rank ends sooner when every "
                        "neighbouring pair is told apart");
    form->addRow("Time budget:", budget_);
    seed_ = new QLineEdit(QString::number(seed));
    seed_->setObjectName("RankSeedEdit");
    // The pattern limits the text to digits and length only. Twenty nines pass it yet exceed 64
    // bits, so ParseSeed still decides whether OK is enabled.
    seed_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,20}"), seed_));
    seed_->setToolTip("The seed of the rounds' order and of the placements; the same seed repeats a Rank's order");
    form->addRow("Seed:", seed_);
    keepSeed_ = new QCheckBox("Keep this seed for the next Rank");
    keepSeed_->setObjectName("RankKeepSeed");
    keepSeed_->setToolTip("Unticked, each Rank gets a new seed");
    form->addRow("", keepSeed_);
    left->addLayout(form);
    left->addStretch();

    list_ = new QListWidget;
    list_->setObjectName("RankCandidateList");
    list_->setToolTip("The candidates a Rank of the checked ones takes");
    // Rows are added in the order of names_ and must stay so, because CheckedNames uses the row
    // number as an index into it.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        auto* item = new QListWidgetItem(Text(names_[i]), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The chosen candidate starts checked, so switching to the checked set is valid at once
        // unless Recall brings back another selection.
        item->setCheckState(static_cast<int>(i) == chosen_ ? Qt::Checked : Qt::Unchecked);
    }
    if (chosen_ >= 0 && chosen_ < list_->count()) list_->scrollToItem(list_->item(chosen_));
    columns->addWidget(list_, 1);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setText("Rank");
    outer->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The default set, chosen before Recall so that it holds when nothing usable is remembered.
    fastest_->setChecked(true);
    SetFastestSource({});
    // Runs before the connections below; otherwise each restored check mark would call Update,
    // which walks the list again. The single Update after them brings the enabled states in line.
    Recall(seed);
    // Changing the set toggles two buttons and so calls Update twice, which is harmless as it only
    // derives states from the widgets.
    for (QRadioButton* radio : {all_, fastest_, copies_, checked_, extra_, allExtra_})
        connect(radio, &QRadioButton::toggled, this, [this] { Update(); });
    connect(list_, &QListWidget::itemChanged, this, [this] { Update(); });
    connect(seed_, &QLineEdit::textChanged, this, [this] { Update(); });
    Update();

    // Room for the options and about a dozen names, within the screen's free room.
    const QSize wanted = sizeHint().expandedTo(QSize(36 * fontMetrics().averageCharWidth() + left->sizeHint().width(),
                                                     16 * fontMetrics().height()));
    // A screen whose free room is not known yet (a window manager still starting) reports an
    // empty one; the dialog then keeps the size it wants instead of shrinking to nothing.
    const QScreen* shown = parent ? parent->screen() : screen();
    QSize size = wanted;
    if (shown) {
        // Leaves a margin for the window's frame and title bar, which the dialog's own size does
        // not include.
        const QSize room = shown->availableGeometry().size() - QSize(16, 3 * fontMetrics().height());
        if (room.width() > 0 && room.height() > 0) size = wanted.boundedTo(room);
    }
    // The minimum is applied last and so wins over the screen's room: on a very small screen the
    // dialog may exceed it rather than squeeze its widgets.
    resize(size.expandedTo(minimumSizeHint()));
}

// May be called again at any time to replace the text. The label shows just the file name, and the
// tooltip holds the full path.
void RankDialog::SetFastestSource(const std::string& file) {
    if (file.empty()) {
        fastestSource_->setText("There is no Benchmark All of this machine yet: one quick round of all " +
                                QString::number(names_.size()) + " candidates picks the fastest first.");
    } else {
        fastestSource_->setText("By " + QFileInfo(Text(file)).fileName());
    }
    fastestSource_->setToolTip(file.empty() ? QString() : Text(file));
}

namespace {

// The remembered set by its radio button's name.
constexpr const char* SetKey = "Rank/set";
// These keys are shared by Recall and Remember; renaming one makes the value stored under the old
// name be ignored.
constexpr const char* CountKey = "Rank/fastest";
constexpr const char* CheckedKey = "Rank/checked";
constexpr const char* BudgetKey = "Rank/budget";
constexpr const char* KeepSeedKey = "Rank/keepSeed";
constexpr const char* SeedKey = "Rank/seed";

}  // namespace

// `seed` is the fresh seed, used unless a kept one is found.
void RankDialog::Recall(std::uint64_t seed) {
    const std::unique_ptr<QSettings> settings = WindowSettings();
    const QString set = settings->value(SetKey).toString();
    // A missing, unknown or disabled set matches no button here, and the constructor's default
    // stays checked.
    for (QRadioButton* radio : {all_, fastest_, copies_, checked_, extra_, allExtra_})
        if (radio->objectName() == set && radio->isEnabled()) radio->setChecked(true);
    // Without the contains test a missing value would read as 0. A stored number outside the spin
    // box's range is clamped by setValue, so 50 becomes 30 when there are only 30 candidates.
    if (settings->contains(CountKey)) count_->setValue(settings->value(CountKey).toInt());
    if (settings->contains(BudgetKey)) budget_->setValue(settings->value(BudgetKey).toInt());
    // A remembered selection replaces the check mark of the chosen row. Matching goes by name, so
    // a reordered table keeps its marks and names no longer listed are ignored.
    if (settings->contains(CheckedKey)) {
        const QStringList checked = settings->value(CheckedKey).toStringList();
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setCheckState(checked.contains(list_->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }
    const bool keep = settings->value(KeepSeedKey, false).toBool();
    keepSeed_->setChecked(keep);
    // Parsing the stored text guards against a damaged setting: if it is no 64-bit number, the
    // fresh seed is shown although the box stays ticked. Writing it back from the number also
    // drops leading zeros, so "007" shows as 7.
    std::uint64_t kept = 0;
    seed_->setText(keep && ParseSeed(settings->value(SeedKey).toString(), kept) ? QString::number(kept)
                                                                                 : QString::number(seed));
}

// Stores all fields, whichever set is chosen, so the count and the check marks survive a Rank of
// another set. The seed is stored even when it is not to be kept; Recall then passes over it.
void RankDialog::Remember() const {
    const std::unique_ptr<QSettings> settings = WindowSettings();
    for (QRadioButton* radio : {all_, fastest_, copies_, checked_, extra_, allExtra_})
        if (radio->isChecked()) settings->setValue(SetKey, radio->objectName());
    settings->setValue(CountKey, count_->value());
    settings->setValue(BudgetKey, budget_->value());
    QStringList checked;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) checked << list_->item(i)->text();
    settings->setValue(CheckedKey, checked);
    settings->setValue(KeepSeedKey, keepSeed_->isChecked());
    settings->setValue(SeedKey, seed_->text());
}

// Both the OK button and a call from code end here, as the button box is connected to this virtual
// slot.
void RankDialog::accept() {
    Remember();
    QDialog::accept();
}

// Strips a copy's letter: "UpperCase_VAM_SSE2_7_a" gives "UpperCase_VAM_SSE2_7". A name without an
// ending from _a to _d, or a chosen row out of range, gives "", which the constructor takes as
// having no copies to offer.
std::string RankDialog::Algorithm() const {
    if (chosen_ < 0 || static_cast<std::size_t>(chosen_) >= names_.size()) return {};
    const std::string& name = names_[static_cast<std::size_t>(chosen_)];
    const bool copy = name.size() > 2 && name[name.size() - 2] == '_' && name.back() >= 'a' && name.back() <= 'd';
    return copy ? name.substr(0, name.size() - 2) : std::string();
}

// Joins the checked names in table order, not in the order they were ticked, with commas as
// ParseRankSet splits them. Nothing checked gives "".
std::string RankDialog::CheckedNames() const {
    std::string text;
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->checkState() != Qt::Checked) continue;
        if (!text.empty()) text += ",";
        text += names_[static_cast<std::size_t>(i)];
    }
    return text;
}

// Depends on current widget states alone, so it can be called at any time and in any order.
void RankDialog::Update() {
    count_->setEnabled(fastest_->isChecked());
    list_->setEnabled(checked_->isChecked());
    std::uint64_t seed = 0;
    // An empty selection blocks OK only while the checked set is the one chosen; for the other
    // sets the marks do not matter.
    const bool valid = ParseSeed(seed_->text(), seed) && (!checked_->isChecked() || !CheckedNames().empty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

// The set is written in the text form that ParseRankSet reads, such as "fastest:20".
RankChoice RankDialog::Choice() const {
    RankChoice choice;
    if (all_->isChecked()) choice.Set = "all";
    else if (fastest_->isChecked()) choice.Set = "fastest:" + std::to_string(count_->value());
    else if (copies_->isChecked()) choice.Set = "copies:" + names_[static_cast<std::size_t>(chosen_)];
    else if (extra_->isChecked()) choice.Set = "extra";
    else if (allExtra_->isChecked()) choice.Set = "all+extra";
    else choice.Set = CheckedNames();
    choice.Seconds = budget_->value();
    // The result is not looked at: OK is enabled only for a seed that parses, and a caller must
    // ask for the choice only then.
    ParseSeed(seed_->text(), choice.Seed);
    return choice;
}

}  // namespace casewright
