#pragma once

#include <QString>

// Decides when the user hears that the settings cannot be saved: at the first
// failed write, and again only after a write has worked in between, so a
// lasting failure is told once and not at every change.
class SaveFailureNotice
{
public:
    // The text to show after a write, or empty when there is nothing to tell.
    QString afterWrite(bool written, const QString &reason);

    static QString text(const QString &reason);

private:
    bool m_told = false;
};
