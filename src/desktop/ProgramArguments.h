#pragma once

#include "commands/Command.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The program's command line, read before any window, platform plugin or
// sound exists: --help and --version, the commands to the running copy, then
// the paths to add. Any other option is refused, so a mistyped option never
// turns into a path; a path that starts with "-" can follow "--". Qt's own
// options (-platform, -style, ...) are left for Qt.
struct ProgramArguments
{
    enum class Action {
        Run,
        ShowHelp,
        ShowVersion,
        Refuse,
        // One of the commands below, for the running copy.
        Command,
    };

    Action action = Action::Run;
    // For Command: what the running copy is to do.
    Command command = Command::StartStop;
    // For Run: the paths, byte for byte as given (a name need not be UTF-8).
    QList<QByteArray> paths;
    // For ShowHelp and ShowVersion what goes to standard output, for Refuse
    // what goes to standard error.
    QString text;

    // arguments as main() has them, the program first. --help and --version
    // are answered even beside an unknown option.
    static ProgramArguments parse(const QList<QByteArray> &arguments);
    static QList<QByteArray> fromArgv(int argc, char **argv);
    // Whether GStreamer's own options are given; GStreamer takes them out
    // of argv itself.
    static bool hasGStreamerOptions(int argc, char **argv);

    // Prints the text where it belongs and returns the exit code: 0 after
    // help or the version, 2 after a refusal.
    int answer() const;

    static QString version();
};
