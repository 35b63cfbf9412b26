// The window's help page (F1): what the window's commands and fields do, the keys, and where
// the results go.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace casewright {

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* parent);
    QTextBrowser* Page() const { return page_; }

private:
    QTextBrowser* page_;
};

// The page's text (HTML).
QString HelpPageText();

}  // namespace casewright
