// The lists' context menu (what counts as music, saving the file list as a
// play list, a new round) and play lists dropped on the window.

#include "ListeningStore.h"
#include "Options.h"
#include "Rounds.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/StoredLists.h"
#include "support/TouchFile.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

namespace {

// Polls until the lists report no background job, for at most 10000 ms; a false result lets
// QVERIFY fail the test rather than wait forever on a rebuild.
bool settled(Form1 &form)
{
    return QTest::qWaitFor([&] { return !form.session().lists().isBusy(); }, 10000);
}

// The list's context menu as a right click opens it; null when none opened.
QMenu *openMenu(Form1 &form, QTreeView *list)
{
    // Emitting the signal at the viewport centre does what a right click does, with no mouse
    // events sent. The last QMenu found among the form's children is taken, on the expectation
    // that the menu just built comes last.
    emit list->customContextMenuRequested(list->viewport()->rect().center());
    const QList<QMenu *> menus = form.findChildren<QMenu *>();
    return menus.isEmpty() ? nullptr : menus.last();
}

// The whole text must match exactly, capitals and ellipsis included; the first match wins, and
// null means the menu has no such item.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// These must equal the menu items' texts exactly for action() to find them.
const QString AllAudio = QStringLiteral("All Audio Files, Not Only MP3");
// Ends in the single ellipsis character U+2026, not three full stops.
const QString SaveList = QStringLiteral("Save the file list as a play list\u2026");
const QString NewRound = QStringLiteral("Start a New Round");
}

class TestForm1Collections : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the stored AllAudio text and whether the scan then takes every audio file;
    // the empty row leaves the key unwritten, and its false says that counts as MP3 only.
    void theMenuChoosesWhatCountsAsMusic_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("allAudio");
        QTest::newRow("never chosen") << "" << false;
        QTest::newRow("MP3 only") << "0" << false;
        QTest::newRow("all audio") << "1" << true;
    }

    void theMenuChoosesWhatCountsAsMusic()
    {
        QFETCH(QString, stored);
        QFETCH(bool, allAudio);
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("music"));
        const QString mp3 = touchFile(dir + QStringLiteral("/a.mp3"));
        // The upper-case suffix shows that an all-audio scan takes FLAC whatever its case.
        const QString flac = touchFile(dir + QStringLiteral("/b.FLAC"));
        // The music folder is the only folder in ListView3, so the play list comes from scanning
        // it alone.
        QMap<QString, QString> settings{{QStringLiteral("ListView3"), ListFormats::folderListText({dir + "/"})}};
        if (!stored.isEmpty())
            settings.insert(QStringLiteral("AllAudio"), stored);
        fx.prepareSettings(settings);
        Form1 &form = fx.load();
        form.show();
        QVERIFY(settled(form));
        const QStringList mp3Only{mp3};
        const QStringList all{mp3, flac};
        QCOMPARE(form.session().lists().playList().items(), allAudio ? all : mp3Only);

        // Both lists offer the same menu; the choice rebuilds and is kept.
        for (QTreeView *list : {control<QTreeView>(form, "ListView1"), control<QTreeView>(form, "ListView3")}) {
            QMenu *menu = openMenu(form, list);
            QVERIFY(menu);
            QAction *choice = action(menu, AllAudio);
            QVERIFY(choice);
            QVERIFY(choice->isCheckable());
            // The expectation flips after each pass, so the second list's menu showing the new
            // state proves both menus read one shared setting.
            QCOMPARE(choice->isChecked(), allAudio);
            QVERIFY(action(menu, SaveList));
            // Triggering flips the item; the play list is rebuilt and the new value stored.
            choice->trigger();
            menu->close();
            // Two lists, two flips: the loop ends at the starting choice.
            allAudio = !allAudio;
            QVERIFY(settled(form));
            QCOMPARE(form.session().lists().playList().items(), allAudio ? all : mp3Only);
            // Written as 1 or 0 once chosen, even when it was never stored before.
            QCOMPARE(fx.stored(QStringLiteral("AllAudio")), allAudio ? QStringLiteral("1") : QStringLiteral("0"));
        }
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // A right press on the file list starts a drag (any button does) and
    // holds the list saves back until its release; the menu takes that
    // release. Changes made afterwards must still be in the store at once.
    void aRightClickMenuLeavesNoSaveHeldBack()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *list = control<QTreeView>(form, "ListView1");
        form.session().lists().fileList().append(QStringLiteral("/a.mp3"));
        form.session().lists().fileList().append(QStringLiteral("/b.mp3"));
        QVERIFY(settled(form));
        const QPoint entry = list->visualRect(form.session().lists().fileList().index(0, 0)).center();
        // The press lands on the first row; as the comment above says, it starts a drag and holds
        // saves back.
        QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, entry);
        QMenu *menu = openMenu(form, list);
        QVERIFY(menu);
        // Closing the menu ends the right click without a release ever reaching the list.
        menu->close();
        form.session().lists().fileList().append(QStringLiteral("/c.mp3"));
        // Read from the store, not the model: the third file being there shows saving is no longer
        // held back.
        QCOMPARE(storedList(ListStore::Which::Files),
                 (QStringList{QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3"), QStringLiteral("/c.mp3")}));
        // The drag ended with it: moving over the list reorders nothing.
        QTest::mouseMove(list->viewport(), list->visualRect(form.session().lists().fileList().index(2, 0)).center());
        QCOMPARE(form.session().lists().fileList().items(),
                 (QStringList{QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3"), QStringLiteral("/c.mp3")}));
    }

    void theFileListIsSavedAsAPlayList()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("music"));
        const QStringList files{touchFile(dir + QStringLiteral("/a b.mp3")), touchFile(dir + QStringLiteral("/c.ogg"))};
        fx.prepareSettings({{QStringLiteral("Files"), ListFormats::fileListText(files)}});
        Form1 &form = fx.load();
        form.show();
        QVERIFY(settled(form));
        const QString target = dir + QStringLiteral("/saved.m3u8");
        // The chooser answers the next save question with this path, so no dialog waits for input.
        fx.choosers.saveAnswers = {target};

        QMenu *menu = openMenu(form, control<QTreeView>(form, "ListView3"));
        QVERIFY(menu);
        action(menu, SaveList)->trigger();
        QCOMPARE(fx.choosers.savesAsked.size(), 1);
        // Asked once, limited to .m3u8 files, with m3u8 as the suffix to add.
        QCOMPARE(fx.choosers.savesAsked[0].filter, QStringLiteral("M3U8 Play Lists (*.m3u8)"));
        QCOMPARE(fx.choosers.savesAsked[0].suffix, QStringLiteral("m3u8"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // A header line, then each path on its own line as UTF-8, the space in a b.mp3 kept, and a
        // closing newline.
        QCOMPARE(saved.readAll(), QByteArray("#EXTM3U\n") + files.join(QLatin1Char('\n')).toUtf8() + "\n");
        QVERIFY(fx.boxes.shown.isEmpty());

        // Saved play lists come back in by a drop, in place of the list file.
        const QString before = touchFile(dir + QStringLiteral("/before.wav"));
        // Owned here, as both events only borrow the data and it must outlive them.
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(before), QUrl::fromLocalFile(target)});
        QTreeView *view = control<QTreeView>(form, "ListView1");
        const QPoint at = view->viewport()->rect().center();
        // The enter event goes first, so the drop arrives as it would after a real drag entered.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
        QVERIFY(settled(form));
        // Old list, then the dropped wav, then the saved list's two paths in place of the .m3u8:
        // [a b.mp3, c.ogg, before.wav, a b.mp3, c.ogg], duplicates kept.
        QCOMPARE(form.session().lists().fileList().items(), files + QStringList{before} + files);
        // With no folders the play list is the file list, .ogg and .wav included although All
        // Audio was never chosen.
        QCOMPARE(form.session().lists().playList().items(), form.session().lists().fileList().items());
    }

    // Both lists offer a new round; it asks first, then every file is
    // unheard again, in the listening store too.
    void theMenuStartsANewRound()
    {
        Form1Fixture fx;
        const QStringList files = fx.prepareThreeFilesInOrder();
        Form1 &form = fx.load();
        form.show();
        QVERIFY(settled(form));
        // Each file gets a 30 second length, so playing on counts files as heard.
        fx.setDurations(files, 30.0);
        form.session().gate().give(Command::StartStop);
        // Start plays the first file and Next moves to the second: two heard.
        form.session().gate().give(Command::Next);
        Rounds &rounds = form.session().rounds();
        QCOMPARE(rounds.round().heard(), 2);

        for (QTreeView *list : {control<QTreeView>(form, "ListView3"), control<QTreeView>(form, "ListView1")}) {
            QMenu *menu = openMenu(form, list);
            QVERIFY(menu);
            QAction *newRound = action(menu, NewRound);
            QVERIFY(newRound);
            // Declined from ListView3, accepted from ListView1, so the first pass must leave the
            // round as it was.
            fx.boxes.answers = {list == control<QTreeView>(form, "ListView1")};
            newRound->trigger();
            menu->close();
        }
        const QString question =
            QStringLiteral("Start a new round? The 2 files heard in this round count as not heard again.");
        // Both questions still counted two heard files, so the declined one changed nothing.
        QCOMPARE(fx.boxes.questions(), (QStringList{question, question}));
        QCOMPARE(rounds.round().heard(), 0);
        // A fresh store reads what was saved, so the reset reached storage, not only the round in
        // memory.
        ListeningStore stored;
        QVERIFY(stored.open());
        QVERIFY(stored.heard().empty());
    }

    // Both lists offer where sections start: the two options as checked
    // items, saved as they are toggled, and "Find Hooks Now", whose progress
    // and end the line below the lists shows.
    void theMenuChoosesWhereSectionsStart()
    {
        Form1Fixture fx;
        fx.prepareThreeFilesInOrder();
        Form1 &form = fx.load();
        form.show();
        QVERIFY(settled(form));
        Options &options = form.session().options();
        // Each list's menu toggles both items, so each is toggled twice in all.
        for (QTreeView *list : {control<QTreeView>(form, "ListView1"), control<QTreeView>(form, "ListView3")}) {
            QMenu *menu = openMenu(form, list);
            QVERIFY(menu);
            QAction *skip = action(menu, QStringLiteral("Skip Silent Starts"));
            QAction *hook = action(menu, QStringLiteral("Start at the Hook"));
            QVERIFY(skip && hook && action(menu, QStringLiteral("Find Hooks Now")));
            QVERIFY(skip->isCheckable() && hook->isCheckable());
            // The checks track the options, so the second menu shows the first menu's toggles.
            QCOMPARE(skip->isChecked(), options.skipSilentStarts());
            QCOMPARE(hook->isChecked(), options.startAtHook());
            skip->toggle();
            hook->toggle();
            menu->close();
        }
        // Toggled twice: as they were, and saved so.
        QVERIFY(options.skipSilentStarts());
        QVERIFY(!options.startAtHook());
        QMenu *menu = openMenu(form, control<QTreeView>(form, "ListView1"));
        action(menu, QStringLiteral("Start at the Hook"))->toggle();
        menu->close();
        // Flushed so that a separate SettingsStore reads the last toggle.
        QVERIFY(fx.settings->sync());
        QCOMPARE(SettingsStore().get(QStringLiteral("StartAtHook")), QStringLiteral("1"));

        // The files are empty: analysed, and no hook in any.
        menu = openMenu(form, control<QTreeView>(form, "ListView1"));
        action(menu, QStringLiteral("Find Hooks Now"))->trigger();
        menu->close();
        auto *line = control<QLabel>(form, "NowPlayingLine");
        // Progress shows at once, before any file is done.
        QVERIFY(line->text().startsWith(QStringLiteral("Finding hooks: 0 of 3")));
        // Up to 30 seconds for the search to end with no hook in any of the three.
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Hooks found in 0 of 3 files"), 30000);
    }

    void aPlayListOnTheCommandLineNamesWhatItSkipped()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("music"));
        const QString a = touchFile(dir + QStringLiteral("/a.flac"));
        QFile list(dir + QStringLiteral("/mix.pls"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // A name beside the play list that exists, one that does not, and a web address.
        list.write("[playlist]\nFile1=a.flac\nFile2=gone.mp3\nFile3=http://radio.example/x\n");
        list.close();
        Form1 &form = fx.load();
        QVERIFY(settled(form));
        // The relative path is taken from the fixture's home folder, while a.flac is found in the
        // play list's own folder.
        form.session().addCommandLinePaths({QStringLiteral("music/mix.pls")}, fx.home.path());
        QVERIFY(settled(form));
        // Only the existing local entry goes in, a FLAC file although All Audio was never chosen.
        QCOMPARE(form.session().lists().fileList().items(), QStringList{a});
        QCOMPARE(form.session().lists().playList().items(), QStringList{a});
        // One message names the play list, then each skipped group with its count and entries, the
        // missing one as a full path.
        QCOMPARE(fx.boxes.messages(),
                 QStringList{QStringLiteral("Not everything in the play list %1 was added.\n"
                                            "1 entry does not exist:\n  %2\n"
                                            "1 entry is not a local file:\n  http://radio.example/x")
                                 .arg(list.fileName(), dir + QStringLiteral("/gone.mp3"))});
    }
};

QTEST_MAIN(TestForm1Collections)
#include "test_form1_collections.moc"
