// The About window: the program's icon and product name, closed with OK.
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
    QPushButton* OKButton = nullptr;
};

// The program's own 32 x 32 icon.
QIcon ProgramIconImage();

}  // namespace casewright
