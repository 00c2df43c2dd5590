// Culling while listening: which file the trash, keep and restore commands
// take, and what each leaves behind on disk and in the lists.

#include "support/CoreParts.h"
#include "support/DacOverrideOff.h"
#include "support/FileBytes.h"
#include "support/PostedEvents.h"
#include "support/SessionRig.h"
#include "support/TestHome.h"

#include "KeepList.h"
#include "ListeningStore.h"
#include "NowPlaying.h"
#include "Player.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct InTestHome
{
    TestHome home;
};

// Two files in the file list (a, b) and a folder with two more (c, d), in
// list order: the play list is a, b, c, d.
struct Culler : InTestHome, SessionRig
{
    QString music;
    QString a, b, c, d;

    Culler()
    {
        if (!restored())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        music = home.makeDir(QStringLiteral("music"));
        const QString folder = home.makeDir(QStringLiteral("music/Folder"));
        a = write(music + QStringLiteral("/a.mp3"), "aaa");
        b = write(music + QStringLiteral("/b.mp3"), "bbb");
        c = write(folder + QStringLiteral("/c.mp3"), "ccc");
        d = write(folder + QStringLiteral("/d.mp3"), "ddd");
        for (const QString &f : {a, b, c, d})
            player->durations.insert(f, 60.0);
        session->options().setPlayMode(PlayMode::InOrder);
        session->options().setSecondsText(QStringLiteral("5"));
        session->transport().holdCurrentItem();
        session->lists().fileList().appendMany({a, b});
        session->lists().folderList().append(folder + QLatin1Char('/'));
        session->lists().rebuild();
    }

    static QString write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            QTest::qFail("could not write a test file", __FILE__, __LINE__);
        return path;
    }

    bool ready()
    {
        return QTest::qWaitFor([this] { return session->lists().playList().count() == 4; });
    }
    void give(Command command) { session->gate().give(command); }
    QString trash() const { return home.dataHome() + QStringLiteral("/Trash"); }
    QStringList fileList() { return session->lists().fileList().items(); }
    QStringList playList() { return session->lists().playList().items(); }
};

enum class Scene {
    FileListFile, // a plays, by a command
    FolderFile, // c plays, by commands
    FirstSecondAfterASeam, // a ran out by itself, b began 0.5 s ago
    AfterTheFirstSecond, // the same, 1.5 s ago
    FirstSecondAfterACommand, // Next moved from a to b 0.5 s ago
    Paused, // b plays, paused
    StoppedWithASelection, // stopped, b selected
    NothingToTrash, // stopped, nothing selected
};

}

Q_DECLARE_METATYPE(Scene)

class TestCulling : public QObject
{
    Q_OBJECT

    static void setUp(Culler &r, Scene scene)
    {
        switch (scene) {
        case Scene::FileListFile:
            r.give(Command::StartStop);
            break;
        case Scene::FolderFile:
            r.give(Command::StartStop);
            r.give(Command::Next);
            r.give(Command::Next);
            break;
        case Scene::FirstSecondAfterASeam:
        case Scene::AfterTheFirstSecond:
            r.give(Command::StartStop);
            r.player->endStream(); // a ran out; b follows by itself
            r.now += scene == Scene::FirstSecondAfterASeam ? 500 : 1500;
            break;
        case Scene::FirstSecondAfterACommand:
            r.give(Command::StartStop);
            r.give(Command::Next);
            r.now += 500;
            break;
        case Scene::Paused:
            r.give(Command::Next); // from a fresh start, the second item
            r.give(Command::PauseResume);
            break;
        case Scene::StoppedWithASelection:
            r.session->lists().fileList().select(2);
            break;
        case Scene::NothingToTrash:
            r.session->lists().fileList().select(0);
            break;
        }
    }

private slots:
    void theTrashTakesTheFileHeard_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<char>("expected"); // the file trashed, or '-' for none
        QTest::newRow("a file of the file list") << Scene::FileListFile << 'a';
        QTest::newRow("a file of a folder") << Scene::FolderFile << 'c';
        QTest::newRow("first second after a section ran out") << Scene::FirstSecondAfterASeam << 'a';
        QTest::newRow("after the first second") << Scene::AfterTheFirstSecond << 'b';
        QTest::newRow("first second after a command") << Scene::FirstSecondAfterACommand << 'b';
        QTest::newRow("paused") << Scene::Paused << 'b';
        QTest::newRow("stopped: the selected entry") << Scene::StoppedWithASelection << 'b';
        QTest::newRow("nothing to trash") << Scene::NothingToTrash << '-';
    }

    void theTrashTakesTheFileHeard()
    {
        QFETCH(Scene, scene);
        QFETCH(char, expected);
        Culler r;
        QVERIFY(r.ready());
        setUp(r, scene);
        const QString target = expected == 'a' ? r.a : expected == 'b' ? r.b : expected == 'c' ? r.c : QString();
        QCOMPARE(r.session->culling().target(), target);
        const QStringList files = r.fileList();
        const QStringList folders = r.session->lists().folderList().items();
        const qsizetype loads = r.player->loads.size();
        QSignalSpy trashed(&r.session->culling(), &Culling::trashed);

        r.give(Command::Trash);

        QVERIFY(r.boxes.shown.isEmpty());
        if (target.isEmpty()) {
            QCOMPARE(trashed.count(), 0);
            QCOMPARE(r.fileList(), files);
            QCOMPARE(r.player->loads.size(), loads);
            QVERIFY(!QFileInfo::exists(r.trash()));
            return;
        }
        QCOMPARE(trashed.count(), 1);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(readFile(r.trash() + QStringLiteral("/files/") + QFileInfo(target).fileName()),
                 QByteArray(3, expected));
        QVERIFY(!r.playList().contains(target));
        QStringList expectedFiles = files;
        expectedFiles.removeOne(target);
        QCOMPARE(r.fileList(), expectedFiles);
        // A folder's file leaves the play list; its folder stays.
        QCOMPARE(r.session->lists().folderList().items(), folders);
        // On as after Next.
        QCOMPARE(r.player->loads.size(), loads + 1);
        QCOMPARE(r.session->transport().state(), RunState::Playing);
    }

    // The stack of trashed files: the last comes back first, with its bytes,
    // to its old place in the file list; its information file leaves the
    // trash. A folder's file is found again by the rebuild.
    // While a section is heard the trash goes on as Next does: the section
    // prepared to follow is taken as it stands, not chosen and loaded again
    // because the play list changed.
    void aTrashTakesTheSectionPreparedToFollow()
    {
        Culler r;
        r.player->prepares = true;
        QVERIFY(r.ready());
        r.give(Command::StartStop);
        QCOMPARE(r.player->preparedLoads, QStringList{r.b});
        r.player->finishPrepare();
        const int drops = r.player->preparedDrops;

        r.give(Command::Trash);

        QVERIFY(r.boxes.shown.isEmpty());
        QCOMPARE(r.player->preparedPlays, QStringList{r.b});
        QCOMPARE(r.player->preparedDrops, drops);
        QCOMPARE(r.player->loads, QStringList{r.a});
        QVERIFY(!QFileInfo::exists(r.a));
        QCOMPARE(r.fileList(), QStringList{r.b});
        QCOMPARE(r.playList(), (QStringList{r.b, r.c, r.d}));
    }

    void restoreGoesBackThroughTheStack()
    {
        Culler r;
        QVERIFY(r.ready());
        r.session->lists().fileList().select(1);
        r.give(Command::Trash); // a, stopped: the selected entry
        r.give(Command::Next); // b was playing after the trash; now c
        QCOMPARE(r.session->culling().target(), r.c);
        r.give(Command::Trash);
        QVERIFY(!QFileInfo::exists(r.a) && !QFileInfo::exists(r.c));
        QSignalSpy restored(&r.session->culling(), &Culling::restored);

        r.give(Command::Restore);
        QCOMPARE(readFile(r.c), QByteArray("ccc"));
        QVERIFY(!QFileInfo::exists(r.trash() + QStringLiteral("/files/c.mp3")));
        QVERIFY(!QFileInfo::exists(r.trash() + QStringLiteral("/info/c.mp3.trashinfo")));
        QTRY_VERIFY(r.playList().contains(r.c));
        QCOMPARE(r.fileList(), QStringList{r.b});

        r.give(Command::Restore);
        QCOMPARE(readFile(r.a), QByteArray("aaa"));
        QCOMPARE(r.fileList(), (QStringList{r.a, r.b}));
        QTRY_COMPARE(r.playList(), (QStringList{r.a, r.b, r.c, r.d}));
        QCOMPARE(restored.count(), 2);

        // Nothing left: nothing happens, and nothing is said.
        r.give(Command::Restore);
        QCOMPARE(restored.count(), 2);
        QVERIFY(r.boxes.shown.isEmpty());
    }

    void theStackOutlivesTheRun()
    {
        TestHome home;
        const QString music = home.makeDir(QStringLiteral("music"));
        const QString file = Culler::write(music + QStringLiteral("/kept.mp3"), "xyz");
        {
            SessionRig first;
            QVERIFY(first.restored());
            first.session->lists().fileList().append(file);
            first.session->lists().fileList().select(1);
            first.session->gate().give(Command::Trash);
            QVERIFY(!QFileInfo::exists(file));
        }
        SessionRig second;
        QVERIFY(second.restored());
        QCOMPARE(second.session->lists().fileList().items(), QStringList());
        second.session->gate().give(Command::Restore);
        QCOMPARE(readFile(file), QByteArray("xyz"));
        QCOMPARE(second.session->lists().fileList().items(), QStringList{file});
    }

    void aFileThatCannotComeBackIsNamedOnce_data()
    {
        QTest::addColumn<bool>("emptied"); // else its old place is taken
        QTest::newRow("the trash was emptied") << true;
        QTest::newRow("its old place is taken") << false;
    }

    void aFileThatCannotComeBackIsNamedOnce()
    {
        QFETCH(bool, emptied);
        Culler r;
        QVERIFY(r.ready());
        r.session->lists().fileList().select(1);
        r.give(Command::Trash);
        const QString trashed = r.trash() + QStringLiteral("/files/a.mp3");
        if (emptied)
            QVERIFY(QFile::remove(trashed));
        else
            Culler::write(r.a, "new");

        r.give(Command::Restore);
        QCOMPARE(r.boxes.messages().size(), 1);
        QVERIFY2(r.boxes.messages().first().contains(r.a), qPrintable(r.boxes.messages().first()));
        QCOMPARE(r.fileList(), QStringList{r.b});
        if (!emptied) {
            // Nothing is overwritten: both files stay as they are.
            QCOMPARE(readFile(r.a), QByteArray("new"));
            QCOMPARE(readFile(trashed), QByteArray("aaa"));
        }
        // It left the stack: the next restore says nothing more of it.
        r.give(Command::Restore);
        QCOMPARE(r.boxes.messages().size(), 1);
    }

    void keepAddsTheFileHeardOnce()
    {
        Culler r;
        QVERIFY(r.ready());
        const QString list = r.session->culling().keepListPath();
        QCOMPARE(QFileInfo(list).fileName(), QLatin1String(KeepList::DefaultName));
        r.give(Command::StartStop); // a
        r.give(Command::Keep);
        // On disk when the command returns.
        QCOMPARE(readFile(list), "#EXTM3U\n" + r.a.toUtf8() + '\n');
        r.give(Command::Keep);
        r.give(Command::Next); // b
        r.give(Command::Keep);
        QCOMPARE(readFile(list), "#EXTM3U\n" + r.a.toUtf8() + '\n' + r.b.toUtf8() + '\n');
        QVERIFY(r.session->culling().isKept(r.a));
        QVERIFY(!r.session->culling().isKept(r.c));
        QVERIFY(r.session->nowPlaying().line().kept);
        QVERIFY(r.boxes.shown.isEmpty());
    }

    void aChosenKeepListIsKeptAndAddedTo()
    {
        Culler r;
        QVERIFY(r.ready());
        const QString chosen = r.home.path() + QStringLiteral("/lists/best.m3u8");
        QDir().mkpath(QFileInfo(chosen).absolutePath());
        // An existing list, written by another player, relative entries and all.
        Culler::write(chosen, "#EXTM3U\n#EXTINF:1,x\n../music/b.mp3\n");
        r.choosers.listAnswers = {chosen};
        r.session->culling().chooseKeepList();
        QCOMPARE(r.session->culling().keepListPath(), chosen);
        r.give(Command::Next); // b, already in the list
        r.give(Command::Keep);
        QCOMPARE(readFile(chosen), QByteArray("#EXTM3U\n#EXTINF:1,x\n../music/b.mp3\n"));
        r.give(Command::Next); // c
        r.give(Command::Keep);
        QCOMPARE(readFile(chosen), "#EXTM3U\n#EXTINF:1,x\n../music/b.mp3\n" + r.c.toUtf8() + '\n');
        // The next run keeps to it.
        SettingsStore fresh;
        QCOMPARE(fresh.get(QStringLiteral("KeepList")), chosen);
    }

    void aKeepListThatCannotBeWrittenIsSaidSo()
    {
        Culler r;
        QVERIFY(r.ready());
        const QString folder = r.home.makeDir(QStringLiteral("locked"));
        r.session->culling().setKeepListPath(folder + QStringLiteral("/keep.m3u8"));
        const ModeChange locked(folder, 0500);
        const DacOverrideOff asUser;
        r.give(Command::StartStop);
        r.give(Command::Keep);
        QCOMPARE(r.boxes.messages().size(), 1);
        QVERIFY(r.boxes.messages().first().contains(QStringLiteral("keep.m3u8")));
        QVERIFY(!r.session->nowPlaying().line().kept);
    }

    // The line names the file heard by its tags, else its name, with the
    // section's place in it; the window's title follows.
    void theLineNamesWhatPlays()
    {
        Culler r;
        QVERIFY(r.ready());
        r.player->tagsOf.insert(r.a, TrackTags{QStringLiteral("Dawn"), {QStringLiteral("Ana Ríos")}, QStringLiteral("Morning")});
        r.player->durations.insert(r.a, 245.0);
        NowPlaying &now = r.session->nowPlaying();
        QSignalSpy changed(&now, &NowPlaying::changed);
        QCOMPARE(now.windowTitle(), QStringLiteral("Tessaloop"));

        r.give(Command::StartStop);
        QVERIFY(changed.count() > 0);
        const NowPlaying::Line line = now.line();
        QCOMPARE(line.name, QStringLiteral("Ana Ríos \u2013 Dawn"));
        QCOMPARE(line.album, QStringLiteral("Morning"));
        QCOMPARE(line.folder, r.music);
        const double start = r.session->transport().section().start;
        QCOMPARE(line.times, NowPlaying::times(start, start + 5, 245.0));
        QCOMPARE(now.windowTitle(), QStringLiteral("Ana Ríos \u2013 Dawn \u2014 Tessaloop"));

        r.give(Command::Next);
        QCOMPARE(now.line().name, QStringLiteral("b"));
        r.give(Command::StartStop);
        QCOMPARE(now.windowTitle(), QStringLiteral("Tessaloop"));
        QVERIFY(now.line().name.isEmpty());
    }

    void times_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << 65.4 << 75.0 << 242.9 << QStringLiteral("1:05\u20131:15 of 4:02");
        QTest::newRow("from the start") << 0.0 << 9.99 << 9.99 << QStringLiteral("0:00\u20130:09 of 0:09");
        QTest::newRow("an hour and more") << 3723.0 << 3733.0 << 7200.0
                                          << QStringLiteral("1:02:03\u20131:02:13 of 2:00:00");
    }

    void times()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, length);
        QFETCH(QString, text);
        QCOMPARE(NowPlaying::times(start, end, length), text);
    }

    void aTrashIsNamedForAFewSeconds()
    {
        Culler r;
        QVERIFY(r.ready());
        r.give(Command::StartStop);
        r.give(Command::Trash);
        NowPlaying &now = r.session->nowPlaying();
        QCOMPARE(now.notice(), QStringLiteral("Moved \u201ca\u201d to the trash."));
        auto *timer = now.findChild<QTimer *>(QStringLiteral("NoticeTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), NowPlaying::NoticeMs);
        QSignalSpy changed(&now, &NowPlaying::changed);
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(now.notice().isEmpty());
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCulling)
#include "test_culling.moc"
