/*
 * Each box is added to shown with its kind before whileOpen runs, so the hook already finds it
 * recorded. A question then uses up the first scripted answer, and answers No once the script runs
 * out.
 */
#include "support/RecordingMessageBoxes.h"

QStringList RecordingMessageBoxes::texts(Kind kind) const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind == kind)
            out.append(s.text);
    return out;
}

void RecordingMessageBoxes::showErrorBox(const QString &text)
{
    shown.append({Kind::Error, text});
    if (whileOpen)
        whileOpen();
}

void RecordingMessageBoxes::showMessage(const QString &text)
{
    shown.append({Kind::Message, text});
    if (whileOpen)
        whileOpen();
}

bool RecordingMessageBoxes::askQuestion(const QString &text)
{
    shown.append({Kind::Question, text});
    if (whileOpen)
        whileOpen();
    return answers.isEmpty() ? false : answers.takeFirst();
}
