#pragma once

#include "trap/MessageBoxes.h"

#include <QList>
#include <QStringList>

// Records every box instead of showing it; questions are answered from a
// script (No when the script is empty).
class RecordingMessageBoxes : public MessageBoxes
{
public:
    enum class Kind { Error, Message, Question, Notice };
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
    QStringList notices() const { return texts(Kind::Notice); }
    void clear() { shown.clear(); }

    // Runs while a box is "open", so tests can see what happens meanwhile.
    std::function<void()> whileOpen;

protected:
    void showErrorBox(const QString &text) override;
    void showMessage(const QString &text) override;
    void showNotice(const QString &text) override { shown.append({Kind::Notice, text}); }
    bool askQuestion(const QString &text) override;
};
