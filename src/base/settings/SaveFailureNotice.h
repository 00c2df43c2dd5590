#pragma once

#include <QString>

// Decides when the user hears that the settings or the lists cannot be
// saved: at the first failed write, and again only after a write has worked
// in between, so a lasting failure is told once and not at every change.
class SaveFailureNotice
{
public:
    // What cannot be saved: the options in the settings file, or the file
    // list and the folder list in their database.
    enum class Subject { Settings, Lists };

    explicit SaveFailureNotice(Subject subject = Subject::Settings)
        : m_subject(subject)
    {
    }

    // The text to show after a write, or empty when there is nothing to tell.
    QString afterWrite(bool written, const QString &reason);

    static QString text(const QString &reason, Subject subject = Subject::Settings);

private:
    Subject m_subject;
    bool m_told = false;
};
