/*
 * Turns the raw argument bytes into one ProgramArguments value and prints help, version and
 * refusals. parse walks the arguments once, sorting each into paths, Qt options to skip, help,
 * version, commands or unknown names. It then picks a single action by a fixed precedence, and
 * answer prints the text for that action. fromArgv and hasGStreamerOptions read argv directly,
 * before any Qt object exists.
 */
#include "ProgramArguments.h"

#include "names/ProductName.h"

#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// %1 is the program name as parse derives it, the base name of argv[0].
QString usage(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 [option] [--] [file or folder ...]\n"
               "Plays a short section of each MP3 file in turn.\n"
               "Files join the file list, folders the folder list; while the program runs\n"
               "already, they join the lists of the running copy.\n"
               "\n"
               "Options:\n"
               "  -h, --help      Shows this help and ends.\n"
               "  --version       Shows the version and ends.\n"
               "  --start-stop    Starts or stops playing in the running copy (Ctrl+Shift+X).\n"
               "  --pause-resume  Pauses or resumes the running copy (Ctrl+Shift+C).\n"
               "  --previous      Plays the previous MP3 in the running copy (Ctrl+Shift+Z).\n"
               "  --next          Plays the next MP3 in the running copy (Ctrl+Shift+B).\n"
               "  --trash         Moves the file heard in the running copy to the trash\n"
               "                  (Ctrl+Shift+Delete).\n"
               "  --keep          Adds the file heard in the running copy to the keep list\n"
               "                  (Ctrl+Shift+K).\n"
               "  --restore       Puts back the file the running copy moved to the trash last.\n"
               "  --              Ends the options: what follows is a path, even when it starts with \"-\".\n"
               "A command ends with 0 once the running copy has taken it, and with 1 when no\n"
               "copy runs or the running copy could not take it.\n")
        .arg(program);
}

// Qt's documented command-line options (QGuiApplication's, QApplication's
// and X11's), each with one dash or two; Qt takes them out of the command
// line itself once the application object exists.
struct QtOption
{
    const char *name;
    bool takesValue;
};

// The array size must match the rows. An option that takes a value and is given without '=' also
// consumes the next argument, so '-style fusion' does not leave 'fusion' as a path.
constexpr std::array<QtOption, 15> QtOptions{{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", false},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
}};

// Linear search by exact name, with the dashes already stripped; null for any name not in the
// table.
const QtOption *qtOption(const QString &name)
{
    for (const QtOption &option : QtOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

QString optionName(Command command)
{
    // The option text of the command's row has no dashes; callers put '--' in front.
    return QLatin1String(commandRow(command).option);
}

QString refusal(const QString &program, const QString &fault)
{
    // Every refusal ends with the same hint line, pointing to --help and to '--' for paths that
    // start with a dash.
    return program + QStringLiteral(": ") + fault + QLatin1Char('\n')
        + QStringLiteral("Try '%1 --help'. A path that starts with \"-\" goes after \"--\".\n").arg(program);
}

}

QString ProgramArguments::version()
{
    return QStringLiteral(TESSALOOP_VERSION);
}

QList<QByteArray> ProgramArguments::fromArgv(int argc, char **argv)
{
    // Copies each argv string up to its NUL and keeps the order, so argv[0] stays first as parse
    // expects.
    QList<QByteArray> arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

bool ProgramArguments::hasGStreamerOptions(int argc, char **argv)
{
    // Starts after the program name and stops at '--', so a path such as '--gst-x.mp3' placed
    // after it is not taken for a GStreamer option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strncmp(argv[i], "--gst-", 6) == 0)
            return true;
    }
    return false;
}

ProgramArguments ProgramArguments::parse(const QList<QByteArray> &arguments)
{
    // An empty list or an empty argv[0] falls back to 'tessaloop'. Otherwise only the base name
    // shows: '/usr/bin/tessaloop' gives 'tessaloop'.
    const QString program = arguments.isEmpty() || arguments.constFirst().isEmpty()
        ? QStringLiteral("tessaloop")
        : QFileInfo(QString::fromLocal8Bit(arguments.constFirst())).fileName();

    bool help = false;
    bool showVersion = false;
    QList<Command> commands;
    QStringList unknown;
    QString givenAValue;
    QList<QByteArray> paths;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments.at(i);
        // After '--', and for an empty argument or a lone '-', the bytes go to paths unchanged.
        if (optionsEnded || argument.isEmpty() || argument == "-" || !argument.startsWith('-')) {
            paths.append(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "-odd.mp3" is named whole in the error, not letter by letter.
        QString name = QString::fromLocal8Bit(argument.mid(argument.startsWith("--") ? 2 : 1));
        bool hasValue = false;
        // '--next=3' is cut to the name 'next' with hasValue set; the value itself is never looked
        // at.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            name.truncate(equals);
            hasValue = true;
        }
        // Qt options are skipped before any other lookup, so they never count as unknown.
        if (const QtOption *qt = qtOption(name)) {
            if (qt->takesValue && !hasValue)
                ++i;
            continue;
        }
        // The lookup runs for every name so the value check below can use it; help and version are
        // still tested first.
        const std::optional<Command> command = commandOfOption(name.toUtf8());
        if (name == QLatin1String("h") || name == QLatin1String("help"))
            help = true;
        else if (name == QLatin1String("version"))
            showVersion = true;
        else if (command)
            commands.append(*command);
        else
            unknown.append(name);
        // Only the first command given a value is remembered. '--help=x' or an unknown name with a
        // value is not recorded here, since command is empty for them.
        if (hasValue && command && givenAValue.isEmpty())
            givenAValue = name;
    }

    ProgramArguments out;
    // Help wins over everything, then version, so '--bogus --help' still shows help.
    if (help) {
        out.action = Action::ShowHelp;
        out.text = usage(program);
        return out;
    }
    if (showVersion) {
        out.action = Action::ShowVersion;
        out.text = QLatin1String(ProductName) + QLatin1Char(' ') + version() + QLatin1Char('\n');
        return out;
    }
    // From here the first matching fault refuses: unknown names, then a value on a command, then
    // several commands, then a command with paths. For example, '--next song.mp3' is refused
    // because the command takes no paths.
    out.action = Action::Refuse;
    if (unknown.size() == 1)
        out.text = refusal(program, QStringLiteral("Unknown option '%1'.").arg(unknown.constFirst()));
    else if (unknown.size() > 1)
        out.text = refusal(program, QStringLiteral("Unknown options: %1.").arg(unknown.join(QStringLiteral(", "))));
    else if (!givenAValue.isEmpty())
        out.text = refusal(program, QStringLiteral("Unexpected value after '--%1'.").arg(givenAValue));
    else if (commands.size() > 1)
        out.text = refusal(program, QStringLiteral("Give one command at a time."));
    else if (!commands.isEmpty() && !paths.isEmpty())
        out.text = refusal(program, QStringLiteral("--%1 takes no paths.").arg(optionName(commands.constFirst())));
    else if (!commands.isEmpty()) {
        out.action = Action::Command;
        out.command = commands.constFirst();
    } else {
        // No command was given, so this is a Run, with or without paths.
        out.action = Action::Run;
        out.paths = paths;
    }
    return out;
}

int ProgramArguments::answer() const
{
    const QByteArray bytes = text.toLocal8Bit();
    // Run and Command print nothing and give 0; the caller goes on to run or to hand over.
    switch (action) {
    case Action::ShowHelp:
    case Action::ShowVersion:
        std::fputs(bytes.constData(), stdout);
        // Flushed here so the text is written out before the caller acts on the returned code.
        std::fflush(stdout);
        return 0;
    case Action::Refuse:
        std::fputs(bytes.constData(), stderr);
        // 2 marks a usage fault, apart from the 1 that a command the running copy did not take
        // ends with.
        return 2;
    case Action::Run:
    case Action::Command:
        break;
    }
    return 0;
}
