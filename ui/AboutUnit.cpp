/*
 * Shows a modal dialog with a raised panel of icon, product name and system details above a
 * centred OK button. The constructor builds the widgets and layouts but leaves the details label
 * empty; the show handler fills it just before the dialog first appears, so constructing the form
 * queries no version, processor or system text. The layout then sizes the window to that text.
 */
#include "ui/AboutUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "strings/CountedString.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/resources/casewright.xpm"

// The resource lives in a static library, so it is registered by name (outside any namespace).
static void RegisterProgramIcon() { Q_INIT_RESOURCE(ProgramIcon); }

namespace casewright {

// The window's icon: the picture the package installs in the hicolor theme.
QIcon ProgramIconImage() {
    // Registration has to come before the path lookup: without it the ":/" path finds nothing and
    // the icon is empty. Repeating the call is harmless, so the icon may be asked for more than
    // once.
    RegisterProgramIcon();
    return QIcon(":/casewright.svg");
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowTitle("About");
    setModal(true);
    setWindowIcon(ProgramIconImage());

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setPixmap(QPixmap(casewright_icon));
    // The fixed size together with scaled contents stretches the picture to 65 by 57 pixels
    // without keeping its proportions.
    ProgramIcon->setFixedSize(65, 57);
    ProgramIcon->setScaledContents(true);

    ProductName = new QLabel("Product Name: Casewright", panel);
    ProductName->setObjectName("ProductName");
    ProductName->setWordWrap(true);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignLeft);
    panelLayout->addSpacing(12);
    panelLayout->addWidget(ProductName);
    Details = new QLabel(panel);
    Details->setObjectName("Details");
    Details->setWordWrap(true);
    Details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as about 48 characters: long processor texts wrap instead of widening it.
    Details->setFixedWidth(std::max(209, Details->fontMetrics().averageCharWidth() * 48));
    panelLayout->addSpacing(6);
    panelLayout->addWidget(Details);
    panelLayout->addStretch();

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    // The window takes the layout's size hint and cannot be resized by hand, so it grows when the
    // details are filled in.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    panel->setMinimumSize(209, 161);
}

void TAboutForm::showEvent(QShowEvent* event) {
    // An empty label marks the first showing; later ones keep the text and skip the queries.
    if (Details->text().isEmpty()) {
        const auto text = [](const StringVar& s) { return QString::fromLatin1(StringBytes(s.Get()).c_str()); };
        Details->setText("Version: " + text(ProgramVersionText()) + "\nProcessor: " + text(CpuDescriptionText()) +
                         "\nSystem: " + text(OsVersionText()));
    }
    QDialog::showEvent(event);
}

}  // namespace casewright
