#include "ProgramArguments.h"

#include "names/ProductName.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

QString usage(const QString &program)
{
    return QStringLiteral("Usage: %1 [option] [--] [file or folder ...]\n"
                          "Plays a short section of each MP3 file in turn.\n"
                          "Files join the file list, folders the folder list.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help  Shows this help and ends.\n"
                          "  --version   Shows the version and ends.\n"
                          "  --          Ends the options: what follows is a path, even when it starts with \"-\".\n")
        .arg(program);
}

}

QString ProgramArguments::version()
{
    return QStringLiteral(TESSALOOP_VERSION);
}

ProgramArguments ProgramArguments::parse(const QStringList &arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tessaloop") : QFileInfo(arguments.constFirst()).fileName();
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    // "-odd.mp3" is named whole in the error, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(versionOption);
    // "-" alone and anything after "--" are positional already.
    const bool understood = parser.parse(arguments.isEmpty() ? QStringList{program} : arguments);

    ProgramArguments out;
    if (parser.isSet(help)) {
        out.action = Action::ShowHelp;
        out.text = usage(program);
    } else if (parser.isSet(versionOption)) {
        out.action = Action::ShowVersion;
        out.text = QLatin1String(ProductName) + QLatin1Char(' ') + version() + QLatin1Char('\n');
    } else if (!understood) {
        out.action = Action::Refuse;
        out.text = program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n')
            + QStringLiteral("Try '%1 --help'. A path that starts with \"-\" goes after \"--\".\n").arg(program);
    } else {
        out.paths = parser.positionalArguments();
    }
    return out;
}

int ProgramArguments::answer() const
{
    const QByteArray bytes = text.toLocal8Bit();
    switch (action) {
    case Action::ShowHelp:
    case Action::ShowVersion:
        std::fputs(bytes.constData(), stdout);
        std::fflush(stdout);
        return 0;
    case Action::Refuse:
        std::fputs(bytes.constData(), stderr);
        return 2;
    case Action::Run:
        break;
    }
    return 0;
}
