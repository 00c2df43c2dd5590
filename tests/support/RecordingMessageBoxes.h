#pragma once

#include "trap/MessageBoxes.h"

#include <QList>
#include <QStringList>

// Records every box instead of showing it; questions are answered from a
// script (No when the script is empty).
class RecordingMessageBoxes : public MessageBoxes
{
public:
    enum class Kind { Error, Message, Question };
    struct Shown
    {
        Kind kind;
        QString text;
    };

    QList<Shown> shown;
    QList<bool> answers;

    QStringList texts(Kind kind) const;
    QStringList errors() const { return texts(Kind::Error); }
    QStringList messages() const { return texts(Kind::Message); }
    QStringList questions() const { return texts(Kind::Question); }
    void clear() { shown.clear(); }

    // Runs while a box is "open", so tests can see what happens meanwhile.
    std::function<void()> whileOpen;

protected:
    void showErrorBox(const QString &text) override;
    void showMessage(const QString &text) override;
    bool askQuestion(const QString &text) override;
};
