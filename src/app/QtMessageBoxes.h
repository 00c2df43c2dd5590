#pragma once

#include "trap/MessageBoxes.h"

class QWidget;

// The real boxes, modal to the main window.
class QtMessageBoxes : public MessageBoxes
{
public:
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    // The box texts keep their CR and CR LF breaks; Qt draws only LF as a break.
    static QString forDisplay(const QString &text);

protected:
    void showErrorBox(const QString &text) override;
    void showMessage(const QString &text) override;
    void showNotice(const QString &text) override;
    bool askQuestion(const QString &text) override;

private:
    QWidget *m_parent = nullptr;
};
