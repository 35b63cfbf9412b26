// The validation commands of the main window: Validate for the selected candidate and
// Validate All for every candidate, followed by a block in the validation result file.
#pragma once

#include <string>

#include "validation/ValidationSuite.h"

namespace casewright {

class TMainForm;

// The suite's view of the window: the error-dialog check box and the toolkit's message box.
class FormValidationHost : public ValidationHost {
public:
    explicit FormValidationHost(TMainForm& form) : form_(form) {}
    bool ShowErrorDialog() const override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

private:
    TMainForm& form_;
};

// Runs the suite on the selected candidate: "Running" and blue, then the verdict's colour and
// line. An error out of the suite adds "Failed" and leaves blue and "Running"; no error leaves.
void ValidateButtonClick(TMainForm& form);
// Below-normal priority, every candidate in list order, then a block in ValidationFileName and,
// when the form names one, the JUnit file of the run's verdicts (validation/ValidationJUnit.h).
// A stop request ends the run after the current candidate, without a block or JUnit file.
void ValidateAllButtonClick(TMainForm& form);

// Connects both handlers to ValidateButton and ValidateAllButton.
void ConnectValidationRuns(TMainForm& form);

}  // namespace casewright
