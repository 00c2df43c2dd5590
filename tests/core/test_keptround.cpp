// The round as the core keeps it: in the listening store, so the next start
// goes on with it; its progress for the window; "Start a New Round".

#include "ListeningStore.h"
#include "PathHash.h"
#include "Rounds.h"
#include "support/SessionRig.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Four files stored in the file list, in random order with 1-second sections.
QStringList prepareHome(const TestHome &home)
{
    // Makes the folder in the given home and creates the four files in the order named, returning
    // their paths in that same order.
    const QString dir = home.makeDir(QStringLiteral("music"));
    QStringList files;
    for (const char *name : {"one.mp3", "two.mp3", "three.mp3", "four.mp3"})
        files << touchFile(dir + QLatin1Char('/') + QLatin1String(name));
    return files;
}

// One run of the core on the current home, its lists restored and rebuilt.
struct Run : SessionRig
{
    explicit Run(const QStringList &files)
    {
        // The random source gets its four fixed draws before anything else is done with the
        // session, so every run that draws gets the same values.
        random = FixedRandomSource({0.1, 0.4, 0.6, 0.9});
        if (!restored())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        // Each file is given 30 seconds, so the 1-second sections set below fit inside it.
        for (const QString &f : files)
            player->durations.insert(f, 30.0);
        session->options().setPlayMode(PlayMode::Random);
        session->options().setSecondsText(QStringLiteral("1"));
        // The file list is filled only when restoring left it empty, so a second Run on the same
        // home keeps the stored list and does not append the files twice.
        if (session->lists().fileList().isEmpty())
            session->lists().fileList().appendMany(files);
        session->lists().rebuild();
    }

    bool ready(int count)
    {
        // Waits, up to qWaitFor's default timeout, until the rebuilt play list has exactly count
        // entries; false means it never got there.
        return QTest::qWaitFor([&] { return session->lists().playList().count() == count; });
    }
    Rounds &rounds() { return session->rounds(); }
    QString playing() const { return player->fileName(); }
};

}

class TestKeptRound : public QObject
{
    Q_OBJECT

private slots:
    void theProgressFollowsPlayAndTheOrder()
    {
        TestHome home;
        const QStringList files = prepareHome(home);
        Run run(files);
        QVERIFY(run.ready(4));
        QSignalSpy changes(&run.rounds(), &Rounds::progressChanged);
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 0 of 4 this round"));

        run.session->gate().give(Command::StartStop);
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 1 of 4 this round"));
        run.session->gate().give(Command::Next);
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 2 of 4 this round"));
        // Two signals so far, one for the StartStop and one for the Next, and the last one carries
        // the new text.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().at(0).toString(), QStringLiteral("heard 2 of 4 this round"));

        run.session->options().setPlayMode(PlayMode::InOrder);
        const int current = run.session->lists().playList().current();
        QCOMPARE(run.rounds().progress(), QStringLiteral("file %1 of 4").arg(current));
        run.session->gate().give(Command::Next);
        // The expected place wraps at the end: with current at 4, Next gives 4 % 4 + 1 = 1; at 2
        // it gives 3.
        QCOMPARE(run.rounds().progress(), QStringLiteral("file %1 of 4").arg(current % 4 + 1));
        // With neither mode there is no progress to show, so the text is empty and the signal
        // carries that empty text.
        run.session->options().setPlayMode(PlayMode::Neither);
        QCOMPARE(run.rounds().progress(), QString());
        QCOMPARE(changes.last().at(0).toString(), QString());

        // A file added joins the round unheard.
        run.session->options().setPlayMode(PlayMode::Random);
        const int heard = run.rounds().round().heard();
        // At least the two plays in random mode are counted; the check leaves room for the play in
        // order to have counted too.
        QVERIFY(heard >= 2);
        run.session->lists().fileList().append(touchFile(home.makeDir(QStringLiteral("more")) + "/five.mp3"));
        run.session->lists().rebuild();
        QVERIFY(run.ready(5));
        // The new file raises the total to 5, and the heard count stays where it was.
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard %1 of 5 this round").arg(heard));
        QVERIFY(run.boxes.shown.isEmpty());
    }

    // The next start goes on with the round: the files the last run heard
    // come only once the others have.
    void theRoundGoesOnAfterARestart()
    {
        TestHome home;
        const QStringList files = prepareHome(home);
        QStringList first;
        {
            Run run(files);
            QVERIFY(run.ready(4));
            run.session->gate().give(Command::StartStop);
            first << run.playing();
            run.session->gate().give(Command::Next);
            first << run.playing();
        }
        // The first run's scope has closed, so this Run starts on what the first one stored, and
        // the round is expected to carry 2 heard files over.
        Run again(files);
        QVERIFY(again.ready(4));
        QCOMPARE(again.rounds().progress(), QStringLiteral("heard 2 of 4 this round"));
        QStringList second;
        again.session->gate().give(Command::StartStop);
        second << again.playing();
        again.session->gate().give(Command::Next);
        second << again.playing();
        // Sorted together, the four plays must match the four files, each heard once: if the first
        // run heard two and four, the second must hear one and three.
        QStringList all = first + second;
        all.sort();
        QStringList expected = files;
        expected.sort();
        QCOMPARE(all, expected);
        QCOMPARE(again.rounds().progress(), QStringLiteral("heard 4 of 4 this round"));

        // The store holds the round as the program wrote it.
        std::vector<quint64> kept = again.listening.heard();
        std::sort(kept.begin(), kept.end());
        std::vector<quint64> hashes;
        for (const QString &f : files)
            hashes.push_back(pathHash(f));
        std::sort(hashes.begin(), hashes.end());
        QCOMPARE(kept, hashes);
    }

    void aNewRoundIsStartedOnlyWhenTheUserAgrees()
    {
        TestHome home;
        const QStringList files = prepareHome(home);
        Run run(files);
        QVERIFY(run.ready(4));
        // Nothing heard: nothing to ask.
        run.rounds().startNewRound();
        QVERIFY(run.boxes.questions().isEmpty());

        run.session->gate().give(Command::StartStop);
        run.session->gate().give(Command::Next);
        run.session->gate().give(Command::Next);
        // The next question is answered no: the round and the three stored hashes stay as they
        // were.
        run.boxes.answers = {false};
        run.rounds().startNewRound();
        const QString question =
            QStringLiteral("Start a new round? The 3 files heard in this round count as not heard again.");
        QCOMPARE(run.boxes.questions(), QStringList{question});
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 3 of 4 this round"));
        QCOMPARE(run.listening.heard().size(), size_t(3));

        // This time the answer is yes: the count drops to 0 and the store's heard list is emptied.
        run.boxes.answers = {true};
        run.rounds().startNewRound();
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 0 of 4 this round"));
        QVERIFY(run.listening.heard().empty());
        // The file that plays is not the first of the new round.
        const QString playing = run.playing();
        run.session->gate().give(Command::Next);
        // The Next after the new round must move to a different file, and that play counts as the
        // first heard.
        QVERIFY(run.playing() != playing);
        QCOMPARE(run.rounds().progress(), QStringLiteral("heard 1 of 4 this round"));
    }
};

QTEST_GUILESS_MAIN(TestKeptRound)
#include "test_keptround.moc"
