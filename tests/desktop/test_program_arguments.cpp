#include "ProgramArguments.h"

#include <QtTest>

Q_DECLARE_METATYPE(ProgramArguments::Action)

// What the program makes of its command line before any window.
class TestProgramArguments : public QObject
{
    Q_OBJECT

private slots:
    void sortsTheCommandLine_data()
    {
        using A = ProgramArguments::Action;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ProgramArguments::Action>("action");
        QTest::addColumn<QStringList>("paths");
        const QStringList none;
        QTest::newRow("nothing") << QStringList{} << A::Run << none;
        QTest::newRow("paths as given") << QStringList{"a.mp3", "sub/", "file:///m/b.mp3"} << A::Run
                                        << QStringList{"a.mp3", "sub/", "file:///m/b.mp3"};
        QTest::newRow("help") << QStringList{"--help"} << A::ShowHelp << none;
        QTest::newRow("short help") << QStringList{"-h"} << A::ShowHelp << none;
        QTest::newRow("help among paths") << QStringList{"a.mp3", "--help"} << A::ShowHelp << none;
        QTest::newRow("help beside an unknown option") << QStringList{"--bogus", "--help"} << A::ShowHelp << none;
        QTest::newRow("version") << QStringList{"--version"} << A::ShowVersion << none;
        QTest::newRow("help wins over the version") << QStringList{"--version", "--help"} << A::ShowHelp << none;
        QTest::newRow("unknown long option") << QStringList{"--bogus", "a.mp3"} << A::Refuse << none;
        QTest::newRow("unknown short option") << QStringList{"-x"} << A::Refuse << none;
        QTest::newRow("a path that looks like an option") << QStringList{"-odd.mp3"} << A::Refuse << none;
        QTest::newRow("after --, a path")
            << QStringList{"--", "-odd.mp3", "--help"} << A::Run << QStringList{"-odd.mp3", "--help"};
        QTest::newRow("options before --")
            << QStringList{"a.mp3", "--", "-b.mp3"} << A::Run << QStringList{"a.mp3", "-b.mp3"};
        QTest::newRow("a lone dash is a path") << QStringList{"-"} << A::Run << QStringList{"-"};
    }
    void sortsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(ProgramArguments::Action, action);
        QFETCH(QStringList, paths);
        const ProgramArguments given = ProgramArguments::parse(QStringList{"/usr/bin/tessaloop"} + arguments);
        QCOMPARE(given.action, action);
        QCOMPARE(given.paths, paths);
    }

    void textsNameTheProgramAndTheFault()
    {
        const ProgramArguments help = ProgramArguments::parse({"/usr/bin/tessaloop", "--help"});
        QVERIFY2(help.text.startsWith(QLatin1String("Usage: tessaloop [option] [--] [file or folder ...]\n")),
                 qPrintable(help.text));
        QVERIFY(help.text.contains(QLatin1String("--version")));

        const ProgramArguments version = ProgramArguments::parse({"tessaloop", "--version"});
        QVERIFY(!ProgramArguments::version().isEmpty());
        QCOMPARE(version.text, QStringLiteral("Tessaloop ") + ProgramArguments::version() + QLatin1Char('\n'));

        const ProgramArguments refused = ProgramArguments::parse({"/opt/t/tessaloop", "--bogus"});
        QVERIFY2(refused.text.startsWith(QLatin1String("tessaloop: Unknown option 'bogus'.\n")),
                 qPrintable(refused.text));
        QVERIFY(refused.text.contains(QLatin1String("--help")));
        // A path mistaken for an option is named whole, with the way out.
        const ProgramArguments dashed = ProgramArguments::parse({"tessaloop", "-odd.mp3"});
        QVERIFY2(dashed.text.startsWith(QLatin1String("tessaloop: Unknown option 'odd.mp3'.\n")),
                 qPrintable(dashed.text));
        QVERIFY(dashed.text.contains(QLatin1String("\"--\"")));
    }
};

QTEST_GUILESS_MAIN(TestProgramArguments)
#include "test_program_arguments.moc"
