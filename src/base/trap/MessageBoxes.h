#pragma once

#include "names/ProductName.h"
#include "trap/ErrorReporter.h"

#include <QString>

// Every box the program shows goes through here. The real implementation uses
// QMessageBox; tests use a recording double that answers from a script.
class MessageBoxes : public ErrorReporter
{
public:
    // "Tessaloop" holds no space to cut the title at, so the application
    // title is the product name whole.
    static constexpr const char *ApplicationTitle = ProductName;
    static constexpr const char *ErrorCaption = "Application Error";

    // Error box: "Application Error", warning icon, OK.
    void errorBox(const QString &text);
    // User message: application title, no icon, OK.
    void message(const QString &text);
    // Yes/No question: application title, no icon. True for Yes.
    bool question(const QString &text);
    // A message that waits for nothing: shown beside the window, it blocks
    // no command and the run goes on.
    void notice(const QString &text) { showNotice(text); }

    void reportError(const QString &boxText) override { errorBox(boxText); }

    // True while any box is open; the section timer holds back meanwhile.
    bool isShowing() const { return m_open > 0; }

protected:
    virtual void showErrorBox(const QString &text) = 0;
    virtual void showMessage(const QString &text) = 0;
    virtual bool askQuestion(const QString &text) = 0;
    virtual void showNotice(const QString &text) = 0;

private:
    int m_open = 0;
    friend class OpenBoxGuard;
};
