#pragma once

#include "ProgramArguments.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The copy of the program that runs already, reached on the session bus
// before this process has made any window: a command from the command line
// goes to it, and so do paths, so that "Open with" lands in the window that
// is open. Synchronous, through GIO: there is no Qt application object yet.
namespace RunningCopy {

enum class Outcome {
    Taken,
    // No copy holds the program's name (or there is no session bus).
    NoCopy,
    // A box or dialog is open there; nothing was done.
    Busy,
    // Any other fault; the detail says what.
    Failed,
};

struct Answer
{
    Outcome outcome = Outcome::Failed;
    QString detail;
};

Answer send(Command command);
Answer open(const QList<QByteArray> &paths, const QByteArray &workingFolder, const QString &activationToken);

// What the command line asks of the running copy, with the exit code the
// process ends with, the reason printed as one line on standard error
// first. Empty when this process is to go on and make its own window: it
// was given paths and no copy runs, or it was given neither paths nor a
// command.
std::optional<int> handOver(const ProgramArguments &given);

// The line for standard error after an answer (empty after Taken); what is
// either the command's option ("--next") or "the paths".
QString complaint(const Answer &answer, const QString &what);

}
