// The dialog of Rank...: which candidates (all, the N fastest of the latest Benchmark All, the
// four copies of the chosen candidate's algorithm, those checked in a list, and where the
// processor runs any of the extra candidates, those or all and those), the time
// budget and the seed (one drawn, shown and editable, so a Rank can be repeated). The set, the
// budget and whether to keep the seed are remembered from the last Rank (WindowSettings).
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace casewright {

inline constexpr int RankDefaultSeconds = 60;
inline constexpr int RankDefaultFastest = 20;

// What the dialog asks for: the set as the batch's --rank names it ("all", "extra",
// "all+extra", "fastest:N", "copies:NAME" or a comma list of names), the budget and the seed.
struct RankChoice {
    std::string Set;
    double Seconds = RankDefaultSeconds;
    std::uint64_t Seed = 0;
};

class RankDialog : public QDialog {
public:
    // `names` the candidates in table order, `chosen` the row chosen in the window (checked in
    // the list, and whose algorithm's copies the dialog offers), `seed` the seed shown,
    // `extraCount` the extra candidates this processor runs (with none, the dialog does not
    // offer "extra" and "all+extra").
    RankDialog(QWidget* parent, const std::vector<std::string>& names, int chosen, std::uint64_t seed,
               int extraCount = 0);

    // The choice; valid while OK is enabled.
    RankChoice Choice() const;

    // What "the fastest N" is taken from: the newest benchmark JSON file, or empty when there
    // is none (then one quick round of all candidates orders them, and the dialog says so).
    void SetFastestSource(const std::string& file);

    // Accepting remembers the choice for the next dialog.
    void accept() override;

private:
    void Remember() const;
    void Recall(std::uint64_t seed);
    void Update();
    std::string CheckedNames() const;
    std::string Algorithm() const;

    std::vector<std::string> names_;
    int chosen_;
    QRadioButton* all_ = nullptr;
    QRadioButton* fastest_ = nullptr;
    QRadioButton* copies_ = nullptr;
    QRadioButton* checked_ = nullptr;
    QRadioButton* extra_ = nullptr;
    QRadioButton* allExtra_ = nullptr;
    QSpinBox* count_ = nullptr;
    QLabel* fastestSource_ = nullptr;
    QCheckBox* keepSeed_ = nullptr;
    QListWidget* list_ = nullptr;
    QSpinBox* budget_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace casewright
