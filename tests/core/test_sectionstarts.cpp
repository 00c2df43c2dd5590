// Where sections start: past a silent start (the real probe on generated
// files), at a song's hook (the real analysis of a synthesised song, kept
// in the listening store), and the two options across a restart.

#include "Hooks.h"
#include "ListeningStore.h"
#include "Options.h"
#include "SectionStarts.h"
#include "SongMaker.h"
#include "SoundProbe.h"
#include "settings/SettingsStore.h"
#include "support/FixedRandomSource.h"
#include "support/TestHome.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// sox's synthesis into a file; args after the output name.
bool sox(const QString &path, const QStringList &effects)
{
    QProcess p;
    p.start(QStringLiteral("sox"), QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                               QStringLiteral("-c"), QStringLiteral("2"), path}
                                       + effects);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The parts of the core that choose starts, on the test's home.
struct Starts
{
    explicit Starts(bool skipSilence, bool atHook, QList<double> random = {0.5})
        : random(std::move(random))
    {
        listening.open();
        options.setSkipSilentStarts(skipSilence);
        options.setStartAtHook(atHook);
    }
    // The answer, however long the chooser takes within the request's wait.
    std::optional<double> ask(const StartChooser::Request &request, std::function<double()> redraw = {})
    {
        answer.reset();
        ticket = chooser.choose(request, std::move(redraw), [this](double start) { answer = start; });
        return answer;
    }

    SettingsStore settings;
    Options options{settings};
    ListeningStore listening;
    Hooks hooks{listening};
    FixedRandomSource random;
    SectionStarts chooser{options, hooks, random, &SoundProbe::firstSound};
    std::optional<double> answer;
    quint64 ticket = 0;
};

// Room enough that no answer here comes from the deadline.
constexpr int Unhurried = 60000;

}

class TestSectionStarts : public QObject
{
    Q_OBJECT

private:
    TestHome m_home;
    QString m_song;
    SongMaker::Song m_plan;

    QString file(const QString &name) const { return m_home.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        // 12 s: silence, 3 s of a tone from 4 s, silence.
        QVERIFY(sox(file(QStringLiteral("around.mp3")),
                    {QStringLiteral("synth"), QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("440"),
                     QStringLiteral("gain"), QStringLiteral("-20"), QStringLiteral("pad"), QStringLiteral("4"),
                     QStringLiteral("5")}));
        // 12 s: the sound only in the last 1.5 s.
        QVERIFY(sox(file(QStringLiteral("late.mp3")),
                    {QStringLiteral("synth"), QStringLiteral("1.5"), QStringLiteral("sine"), QStringLiteral("440"),
                     QStringLiteral("gain"), QStringLiteral("-20"), QStringLiteral("pad"), QStringLiteral("10.5"),
                     QStringLiteral("0")}));
        // 12 s of a tone at -40 dBFS RMS (its peak at -37): quiet music.
        QVERIFY(sox(file(QStringLiteral("quiet.mp3")),
                    {QStringLiteral("synth"), QStringLiteral("12"), QStringLiteral("sine"), QStringLiteral("440"),
                     QStringLiteral("gain"), QStringLiteral("-37")}));
        m_plan = SongMaker::plan(2, 120.0);
        m_song = file(QStringLiteral("song.mp3"));
        QVERIFY2(SongMaker::writeMp3(m_plan, m_song), "lame could not encode the song");
    }

    void silentStarts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("drawn");
        QTest::addColumn<QList<double>>("redraws");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("redrawsUsed");

        // The tone begins at 4 s (plus the encoder's delay, some 30 ms).
        QTest::newRow("in the silence before the sound: moved to it")
            << QStringLiteral("around.mp3") << 1.0 << QList<double>{} << 4.0 << 0;
        QTest::newRow("in the sound: stands") << QStringLiteral("around.mp3") << 5.0 << QList<double>{} << 5.0 << 0;
        QTest::newRow("a quarter second before the sound: stands")
            << QStringLiteral("around.mp3") << 3.8 << QList<double>{} << 3.8 << 0;
        QTest::newRow("in the silence after: no sound where it fits, drawn again")
            << QStringLiteral("around.mp3") << 8.0 << QList<double>{2.0} << 4.0 << 1;
        QTest::newRow("the sound too late to fit: three draws more, then as drawn")
            << QStringLiteral("late.mp3") << 1.0 << QList<double>{2.0, 3.0, 4.0, 5.0} << 4.0 << 3;
        QTest::newRow("quiet music at -40 dBFS is no silence")
            << QStringLiteral("quiet.mp3") << 3.0 << QList<double>{} << 3.0 << 0;
    }

    void silentStarts()
    {
        QFETCH(QString, name);
        QFETCH(double, drawn);
        QFETCH(QList<double>, redraws);
        QFETCH(double, expected);
        QFETCH(int, redrawsUsed);

        Starts s(true, false);
        int used = 0;
        s.ask({file(name), 12.0, 3, drawn, Unhurried}, [&] { return redraws.value(used++, 0.0); });
        QTRY_VERIFY_WITH_TIMEOUT(s.answer.has_value(), 20000);
        QVERIFY2(*s.answer >= expected - 0.001 && *s.answer < expected + 0.08,
                 qPrintable(QString::number(*s.answer)));
        QCOMPARE(used, redrawsUsed);
    }

    // Switched off, the drawn start stands at once.
    void withTheOptionOffTheDrawnStartStands()
    {
        Starts s(false, false);
        QCOMPARE(s.ask({file(QStringLiteral("around.mp3")), 12.0, 3, 1.0, Unhurried}), std::optional<double>(1.0));
        QCOMPARE(s.ticket, quint64(0));
    }

    // The song's hook is found once, kept by path, size and modification
    // time, and a section starts at one of its occurrences, in a chorus.
    void aSectionStartsAtTheHook()
    {
        Starts s(false, true, {0.6});
        s.ask({m_song, m_plan.seconds, 10, 1.0, Unhurried});
        QTRY_VERIFY_WITH_TIMEOUT(s.answer.has_value(), 60000);
        const std::optional<std::vector<double>> starts = s.hooks.starts(m_song);
        QVERIFY(starts && starts->size() >= 2);
        QVERIFY(std::find(starts->begin(), starts->end(), *s.answer) != starts->end());
        QVERIFY2(m_plan.inChorus(*s.answer), qPrintable(SongMaker::describe(m_plan)));
        QCOMPARE(s.hooks.analysed(), 1);

        // Known now: answered at once, as after a restart.
        QVERIFY(s.ask({m_song, m_plan.seconds, 10, 1.0, StartChooser::CommandWaitMs}).has_value());
        QVERIFY(std::find(starts->begin(), starts->end(), *s.answer) != starts->end());
        Hooks again(s.listening);
        QCOMPARE(again.starts(m_song), starts);
        QCOMPARE(s.hooks.analysed(), 1);
    }

    // A file changed since (a new modification time) is analysed again.
    void aChangedFileIsAnalysedAgain()
    {
        Starts s(false, true);
        s.hooks.want(m_song, true);
        QTRY_VERIFY_WITH_TIMEOUT(s.hooks.starts(m_song).has_value(), 60000);
        const int before = s.hooks.analysed();
        QFile f(m_song);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(!s.hooks.starts(m_song).has_value());
        s.ask({m_song, m_plan.seconds, 10, 1.0, Unhurried});
        QTRY_VERIFY_WITH_TIMEOUT(s.answer.has_value(), 60000);
        QCOMPARE(s.hooks.analysed(), before + 1);
        QVERIFY(s.hooks.starts(m_song).has_value());
        QVERIFY(m_plan.inChorus(*s.answer));
    }

    // A file whose hook is not known when its turn comes after a command
    // plays from its drawn start at once; its analysis is asked for.
    void aFileNotAnalysedYetPlaysFromItsDrawnStart()
    {
        const QString copy = file(QStringLiteral("copy.mp3"));
        QVERIFY(QFile::copy(m_song, copy));
        Starts s(false, true);
        QCOMPARE(s.ask({copy, m_plan.seconds, 10, 17.5, StartChooser::CommandWaitMs}), std::optional<double>(17.5));
        QCOMPARE(s.ticket, quint64(0));
        QTRY_VERIFY_WITH_TIMEOUT(s.hooks.starts(copy).has_value(), 60000);
    }

    // Both options as the user left them, after a restart.
    void theOptionsAreKeptAfterARestart()
    {
        {
            SettingsStore settings;
            Options options(settings);
            options.setSkipSilentStarts(true);
            options.setStartAtHook(false);
        }
        {
            SettingsStore settings;
            Options options(settings);
            QVERIFY(options.skipSilentStarts());
            QVERIFY(!options.startAtHook());
            options.setSkipSilentStarts(false);
            options.setStartAtHook(true);
            QVERIFY(settings.sync());
        }
        SettingsStore settings;
        Options options(settings);
        QVERIFY(!options.skipSilentStarts());
        QVERIFY(options.startAtHook());
        QFile ini(m_home.settingsFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("[Tessaloop]"));
        QVERIFY(text.contains("SkipSilentStarts=0"));
        QVERIFY(text.contains("StartAtHook=1"));
    }

    // Before anything is stored: silent starts are skipped, hooks are not used.
    void theDefaults()
    {
        TestHome fresh;
        SettingsStore settings;
        Options options(settings);
        QVERIFY(options.skipSilentStarts());
        QVERIFY(!options.startAtHook());
    }
};

QTEST_GUILESS_MAIN(TestSectionStarts)
#include "test_sectionstarts.moc"
