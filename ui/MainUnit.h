// The Qt main window: shows TMainForm's controls as widgets, passes the user's actions to the
// form's handlers, and implements the operations the logic needs of a toolkit.
#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/Session.h"
#include "form/MainForm.h"
#include "form/Toolkit.h"
#include "benchmark/RankRounds.h"
#include "ui/AboutUnit.h"
#include "ui/ControlWidgets.h"
#include "ui/MainWidgets.h"
#include "ui/SessionCharts.h"
#include "ui/StopSignals.h"

class QPlainTextEdit;

namespace casewright {

struct RankChoice;

class TMainWindow : public QMainWindow, public Toolkit {
    Q_OBJECT
public:
    explicit TMainWindow(std::vector<std::string> parameters, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TMainForm& Form() { return *form_; }
    // The window's session: its benchmark records, latest Rank and baseline.
    casewright::Session& Session() { return session_; }
    MainWidgets& Widgets() { return widgets_; }
    TAboutForm& About() { return *about_; }
    // The chart window of the session's results.
    SessionCharts& Charts() { return *charts_; }

    // Runs FormCreate through the general error handling (the window opens either way).
    void Create();

    // The general error handling: runs a handler; an error leaving it is shown in a message box
    // with its message, and the window stays usable. In an unattended batch run the message
    // goes to standard error and the program ends with exit code 1 instead.
    void RunHandler(const std::function<void()>& handler);

    // What a Rank of the window runs with besides the dialog's budget and seed (tests make its
    // samples short and its rounds few).
    RankRunSettings& RankSettings() { return rankSettings_; }
    // The window with the table of the latest Rank; null before the first.
    QWidget* RankResultWindow() const;
    QPlainTextEdit* RankResultText() const { return rankText_; }

    // The help page (F1); null before it was first asked for.
    QWidget* HelpPage() const;

    // Where Print sends its job: empty for the current printer (or, without one, a PDF file the
    // user names), else a PDF file (tests).
    void SetPrintOutputFile(const QString& path) { printOutputFile_ = path; }

    // Whether no person can answer a message box (no display, offscreen platform).
    static bool Unattended();
    // The exit code an unattended batch run has ended with, -1 while none has; an error during
    // the window's creation ends such a run before the message loop starts.
    int ExitCode() const { return exitCode_; }

    // Toolkit.
    void Repaint() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void CopyToClipboard(const std::string& text) override;
    std::optional<SaveDialogAnswer> AskSaveFileName(const SaveDialogRequest& request) override;
    void PrintReport(const std::vector<std::string>& lines, const std::string& documentTitle) override;
    void PostBatchMessage() override;
    void Quit(int exitCode) override;
    std::string ExecutableFileName() override;
    std::vector<std::string> CommandLineParameters() override;
    void ShowProgress(const RunProgress& progress) override;

public slots:
    // The handler of the batch message.
    void WMStartBatch();

protected:
    void showEvent(QShowEvent* event) override;
    // A close request while a command runs stops a run after its current candidate; the window
    // closes when the command has ended.
    void closeEvent(QCloseEvent* event) override;
    // While a command runs: drops the input made to the window, except Escape (stop the run)
    // and a close request (a click on Close, too).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceOnScreen();
    // Refits a window whose frame reaches outside the screen's free room.
    void KeepFrameOnScreen();
    // The frame's width and height beyond the window's own size, estimated before it is framed.
    QSize FrameMargins() const;
    void RequestStop();
    void RequestClose();
    void ClearProgress();
    // The form's outermost command drops the window's input while it runs.
    void BindCommandScope();
    void BindControls();
    template <class Model, class Widget>
    void BindAs(void (TMainWindow::*bind)(Model&, Widget*), const ControlWidget& bound);
    void BindButton(Button& model, QAbstractButton* widget);
    void BindCloseButton(Button& model, QAbstractButton* widget);
    void BindEdit(Edit& model, QLineEdit* widget);
    void BindCheckBox(CheckBox& model, QCheckBox* widget);
    void BindRadioGroup(RadioGroup& model, QGroupBox* widget);
    void BindReport(ReportPane& model, QPlainTextEdit* widget);
    void MirrorReport(const ReportPane& model, QPlainTextEdit* pane, const ReportChange& change);
    void ReportEditedByUser(ReportPane& model, QPlainTextEdit* pane);
    void ApplyTabStops(const ReportPane& model, QPlainTextEdit* pane);
    void AboutSpeedButtonClick();
    // Ctrl+S, Ctrl+P and F1.
    void BindShortcuts();
    void ShowHelp();
    // The window's size and place are remembered between starts (not for batch runs).
    bool RemembersPlace() const;
    void SavePlace();
    // Rank...: the dialog, then the Rank of its choice.
    void RankSpeedButtonClick();
    void RunRankChoice(const RankChoice& choice);
    void ShowRankProgress(const RankProgress& progress, double budgetSeconds);
    void ShowRankResult(const std::string& text);
    void BindFiguresAndCharts();
    void ShowCharts();
    void EndUnattendedRun(int exitCode);
    // SIGINT or SIGTERM: a close request (a run stops after its current candidate first).
    void StopSignalReceived();

    std::vector<std::string> parameters_;
    // Declared before the form, whose handlers record in it, and before the subscription of
    // the chart window, which leaves it first.
    casewright::Session session_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<StopSignals> stopSignals_;
    MainWidgets widgets_;
    TAboutForm* about_ = nullptr;
    SessionCharts* charts_ = nullptr;
    std::optional<SessionSubscription> chartsListening_;
    bool placed_ = false;     // fitted to the screen at the first show
    bool closeRequested_ = false;  // a close request came while a command ran
    bool progressShown_ = false;   // the running command has shown progress of its own
    bool mirroring_ = false;  // the report's text is being set from the form
    bool batchRunning_ = false;
    bool rankRunning_ = false;  // Escape and a close request stop it after its round
    RankRunSettings rankSettings_;
    QPlainTextEdit* rankText_ = nullptr;
    QWidget* help_ = nullptr;  // in the Rank's result window, made on first use
    bool unattendedBatch_ = false;  // a batch switch given and no person to answer a message box
    int exitCode_ = -1;
    QString printOutputFile_;
};

}  // namespace casewright
