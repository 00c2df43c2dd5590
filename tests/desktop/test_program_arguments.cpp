/*
 * Checks how a raw command line is sorted into an action (run, help, version, refuse or command),
 * one command and a list of paths, before any window exists. The arguments are written as strings
 * and turned into UTF-8 bytes, since parse takes argv-style bytes. Every row gets a program name
 * added in front as argv[0]. Further tests cover the refusal texts, the help and version texts,
 * non-UTF-8 path bytes kept unchanged, and the detection of GStreamer options in a plain argc/argv
 * pair.
 */
#include "ProgramArguments.h"

#include <QtTest>

// QTest columns and QFETCH can only carry types registered with the meta-type system, so both
// enums are declared here.
Q_DECLARE_METATYPE(ProgramArguments::Action)
Q_DECLARE_METATYPE(Command)

namespace {

// Encodes each argument as UTF-8, the form parse receives. It is also used on the expected paths,
// because parse hands paths back as bytes, not strings.
QList<QByteArray> bytes(const QStringList &arguments)
{
    QList<QByteArray> out;
    for (const QString &a : arguments)
        out << a.toUtf8();
    return out;
}

ProgramArguments parse(const QStringList &arguments)
{
    // Expects argv[0] to be the first element, as in main; callers add the program name
    // themselves.
    return ProgramArguments::parse(bytes(arguments));
}

}

// What the program makes of its command line before any window.
class TestProgramArguments : public QObject
{
    Q_OBJECT

private slots:
    void sortsTheCommandLine_data()
    {
        using A = ProgramArguments::Action;
        using C = Command;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ProgramArguments::Action>("action");
        QTest::addColumn<Command>("command"); // read only for a command
        QTest::addColumn<QStringList>("paths");
        const QStringList none;
        // Rows without a command still fill the command column with StartStop. The value is
        // ignored because the command is only compared when the action is Command.
        QTest::newRow("nothing") << QStringList{} << A::Run << C::StartStop << none;
        QTest::newRow("paths as given") << QStringList{"a.mp3", "sub/", "file:///m/b.mp3"} << A::Run << C::StartStop
                                        << QStringList{"a.mp3", "sub/", "file:///m/b.mp3"};
        QTest::newRow("help") << QStringList{"--help"} << A::ShowHelp << C::StartStop << none;
        QTest::newRow("short help") << QStringList{"-h"} << A::ShowHelp << C::StartStop << none;
        // Help is checked for across the whole line. It wins over paths, unknown options, commands
        // and the version.
        QTest::newRow("help among paths") << QStringList{"a.mp3", "--help"} << A::ShowHelp << C::StartStop << none;
        QTest::newRow("help beside an unknown option")
            << QStringList{"--bogus", "--help"} << A::ShowHelp << C::StartStop << none;
        QTest::newRow("help beside a command") << QStringList{"--next", "--help"} << A::ShowHelp << C::StartStop << none;
        QTest::newRow("version") << QStringList{"--version"} << A::ShowVersion << C::StartStop << none;
        QTest::newRow("help wins over the version")
            << QStringList{"--version", "--help"} << A::ShowHelp << C::StartStop << none;
        // A single unknown option refuses the whole line, so the path after it is not returned.
        QTest::newRow("unknown long option") << QStringList{"--bogus", "a.mp3"} << A::Refuse << C::StartStop << none;
        QTest::newRow("unknown short option") << QStringList{"-x"} << A::Refuse << C::StartStop << none;
        // Before "--", any argument that starts with a dash and is longer than one character is
        // read as an option, even if it looks like a file name.
        QTest::newRow("a path that looks like an option") << QStringList{"-odd.mp3"} << A::Refuse << C::StartStop << none;
        // After "--", every argument is a path, including "--help".
        QTest::newRow("after --, a path") << QStringList{"--", "-odd.mp3", "--help"} << A::Run << C::StartStop
                                          << QStringList{"-odd.mp3", "--help"};
        QTest::newRow("options before --")
            << QStringList{"a.mp3", "--", "-b.mp3"} << A::Run << C::StartStop << QStringList{"a.mp3", "-b.mp3"};
        // A single "-" is a path, not an option.
        QTest::newRow("a lone dash is a path") << QStringList{"-"} << A::Run << C::StartStop << QStringList{"-"};

        QTest::newRow("start-stop") << QStringList{"--start-stop"} << A::Command << C::StartStop << none;
        QTest::newRow("pause-resume") << QStringList{"--pause-resume"} << A::Command << C::PauseResume << none;
        QTest::newRow("previous") << QStringList{"--previous"} << A::Command << C::Previous << none;
        QTest::newRow("next") << QStringList{"--next"} << A::Command << C::Next << none;
        QTest::newRow("trash") << QStringList{"--trash"} << A::Command << C::Trash << none;
        QTest::newRow("keep") << QStringList{"--keep"} << A::Command << C::Keep << none;
        QTest::newRow("restore") << QStringList{"--restore"} << A::Command << C::Restore << none;
        // Commands are accepted with one dash or two.
        QTest::newRow("a command with one dash") << QStringList{"-next"} << A::Command << C::Next << none;
        // Repeating the same command is refused just like giving two different commands.
        QTest::newRow("a command given twice") << QStringList{"--next", "--next"} << A::Refuse << C::StartStop << none;
        QTest::newRow("two commands") << QStringList{"--next", "--previous"} << A::Refuse << C::StartStop << none;
        QTest::newRow("a command with paths") << QStringList{"--next", "a.mp3"} << A::Refuse << C::StartStop << none;
        // A value attached with "=" makes even a known command unacceptable.
        QTest::newRow("a command with a value") << QStringList{"--next=2"} << A::Refuse << C::StartStop << none;
        QTest::newRow("a command beside an unknown option")
            << QStringList{"--next", "--bogus"} << A::Refuse << C::StartStop << none;
        // "--next" after "--" is a path, so nothing is sent to a running copy.
        QTest::newRow("a command after --")
            << QStringList{"--", "--next"} << A::Run << C::StartStop << QStringList{"--next"};

        // Qt takes its own options later; they are neither refused nor paths.
        QTest::newRow("Qt's options with their values")
            << QStringList{"-platform", "xcb", "a.mp3", "--style", "fusion", "-reverse", "-stylesheet=s.qss"}
            << A::Run << C::StartStop << QStringList{"a.mp3"};
        // Qt's options are skipped over, so a command beside them still stands alone.
        QTest::newRow("Qt's option beside a command")
            << QStringList{"-platform", "offscreen", "--next"} << A::Command << C::Next << none;
    }
    void sortsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(ProgramArguments::Action, action);
        QFETCH(Command, command);
        QFETCH(QStringList, paths);
        // The program name is added as argv[0]. Without it, the first test argument would be taken
        // as the program name and lost.
        const ProgramArguments given = parse(QStringList{"/usr/bin/tessaloop"} + arguments);
        QCOMPARE(given.action, action);
        if (action == ProgramArguments::Action::Command)
            QCOMPARE(given.command, command);
        QCOMPARE(given.paths, bytes(paths));
        // Only Run and Command leave the text empty. Help, version and every refusal carry a text
        // to print.
        QCOMPARE(given.text.isEmpty(), action == ProgramArguments::Action::Run
                                           || action == ProgramArguments::Action::Command);
    }

    // A name is kept byte for byte: it need not be UTF-8 to name a file.
    void pathsAreKeptAsTheirBytes()
    {
        // The byte \xe9 on its own is not valid UTF-8. That is why parse is called directly with
        // bytes here, instead of going through the string helper.
        const QByteArray latin1Name("/music/caf\xe9.mp3");
        const ProgramArguments given = ProgramArguments::parse({"tessaloop", latin1Name, "--", "-\xff"});
        QCOMPARE(given.action, ProgramArguments::Action::Run);
        QCOMPARE(given.paths, (QList<QByteArray>{latin1Name, "-\xff"}));
    }

    void textsNameTheProgramAndTheFault_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start");
        // Only the base name of argv[0] is shown; "/opt/t/tessaloop" becomes "tessaloop".
        QTest::newRow("unknown") << QStringList{"/opt/t/tessaloop", "--bogus"}
                                 << "tessaloop: Unknown option 'bogus'.\n";
        // The leading dash is removed when the option is named, so "-odd.mp3" appears as
        // 'odd.mp3'.
        QTest::newRow("a path mistaken for an option, named whole")
            << QStringList{"tessaloop", "-odd.mp3"} << "tessaloop: Unknown option 'odd.mp3'.\n";
        // Several unknown options are listed in one line, separated by commas, each without its
        // dashes.
        QTest::newRow("two unknown") << QStringList{"tessaloop", "-a", "--b"} << "tessaloop: Unknown options: a, b.\n";
        QTest::newRow("a value") << QStringList{"tessaloop", "--next=3"}
                                 << "tessaloop: Unexpected value after '--next'.\n";
        QTest::newRow("two commands") << QStringList{"tessaloop", "--next", "--start-stop"}
                                      << "tessaloop: Give one command at a time.\n";
        QTest::newRow("paths") << QStringList{"tessaloop", "--pause-resume", "a.mp3"}
                               << "tessaloop: --pause-resume takes no paths.\n";
    }
    void textsNameTheProgramAndTheFault()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        const ProgramArguments refused = parse(arguments);
        QCOMPARE(refused.action, ProgramArguments::Action::Refuse);
        // Only the start of the text is fixed. On failure, QVERIFY2 prints the whole text.
        QVERIFY2(refused.text.startsWith(start), qPrintable(refused.text));
        // With the way out.
        QVERIFY(refused.text.contains(QLatin1String("--help")));
        // Every refusal points to "--" in quotes, which is how a user passes a path that starts
        // with a dash.
        QVERIFY(refused.text.contains(QLatin1String("\"--\"")));
    }

    void helpAndVersion()
    {
        const ProgramArguments help = parse({"/usr/bin/tessaloop", "--help"});
        // The usage line names the program by the base name of argv[0], here from a full path.
        QVERIFY2(help.text.startsWith(QLatin1String("Usage: tessaloop [option] [--] [file or folder ...]\n")),
                 qPrintable(help.text));
        for (const char *option : {"--version", "--start-stop", "--pause-resume", "--previous", "--next"})
            QVERIFY2(help.text.contains(QLatin1String(option)), option);

        const ProgramArguments version = parse({"tessaloop", "--version"});
        QVERIFY(!ProgramArguments::version().isEmpty());
        // The version text is exactly the program name, a space, the version and a newline.
        QCOMPARE(version.text, QStringLiteral("Tessaloop ") + ProgramArguments::version() + QLatin1Char('\n'));
    }

    void gstreamersOwnOptions()
    {
        // The list is taken by value so that each data() pointer stays valid while
        // hasGStreamerOptions runs. This builds a char* array just like main's argv.
        const auto has = [](QList<QByteArray> args) {
            QList<char *> argv;
            for (QByteArray &a : args)
                argv << a.data();
            return ProgramArguments::hasGStreamerOptions(static_cast<int>(argv.size()), argv.data());
        };
        QVERIFY(has({"tessaloop", "--gst-debug-level=3", "a.mp3"}));
        QVERIFY(!has({"tessaloop", "a.mp3", "--next"}));
        // After "--", an argument shaped like a GStreamer option counts as a path, not an option.
        QVERIFY(!has({"tessaloop", "--", "--gst-named.mp3"}));
    }
};

// A GUI-less main is enough, because parsing needs no window or display.
QTEST_GUILESS_MAIN(TestProgramArguments)
#include "test_program_arguments.moc"
