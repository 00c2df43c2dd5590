#pragma once

#include <QString>
#include <QStringList>

// The program's command line: --help and --version, then the paths to add.
// Any other option is refused, so a mistyped option never turns into a path;
// a path that starts with "-" can follow "--".
struct ProgramArguments
{
    enum class Action {
        Run,
        ShowHelp,
        ShowVersion,
        Refuse,
    };

    Action action = Action::Run;
    // For Run: the paths, as given.
    QStringList paths;
    // For ShowHelp and ShowVersion what goes to standard output, for Refuse
    // what goes to standard error.
    QString text;

    // arguments as QCoreApplication::arguments() has them, the program first.
    // --help and --version are answered even beside an unknown option.
    static ProgramArguments parse(const QStringList &arguments);

    // Prints the text where it belongs and returns the exit code: 0 after
    // help or the version, 2 after a refusal.
    int answer() const;

    static QString version();
};
