// The About window: the program's icon and product name, its version, the processor and the
// operating system it runs on; closed with OK.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace casewright {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    // "Version: 3.6.5", "Processor: ...", "System: ...", filled when the window is first shown
    // (the processor's text measures the clock once, which start-up does first).
    QLabel* Details = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The program's own 32 x 32 icon.
QIcon ProgramIconImage();

}  // namespace casewright
