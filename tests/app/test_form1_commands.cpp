/*
 * Drives the main window through its buttons, list clicks, keys, slider and close request, and
 * checks what reaches the player, the lists, the section timer, the stored settings and the
 * message boxes. Most tests start from a ThreeFileWindow, a loaded form with its three files in
 * l.files; the rest build a Form1Fixture themselves, whose player records each loaded file and can
 * be moved forward or ended. A ListingGate set as the fixture's lister holds the folder scan of a
 * rebuild, so a command can be given while the rebuild waits. Each such test releases the gate
 * from a scope guard, so a failing check leaves no worker blocked.
 */
#include "SectionSequencer.h"
#include "playlist/ListingGate.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/PostedEvents.h"
#include "support/ThreeFileWindow.h"
#include "support/TouchFile.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTreeView>
#include <QtTest>

// The window's commands reach the rooms that own them.
class TestForm1Commands : public QObject
{
    Q_OBJECT

    using Loaded = ThreeFileWindow;

private slots:
    // The stored 99 reaches the player as -10 at load; 0 gives -10000 and 50 gives -500. Moving
    // the slider also retitles the frame and stores the new value.
    void startUpHandsTheSliderVolumeToThePlayer()
    {
        Form1Fixture fx;
        fx.prepareSettings({{QStringLiteral("Volume Level"), QStringLiteral("99")}});
        Form1 &form = fx.load();
        QCOMPARE(fx.player->Volume(), -10);
        control<QSlider>(form, "Slider1")->setValue(0);
        QCOMPARE(fx.player->Volume(), -10000);
        QCOMPARE(control<QGroupBox>(form, "Frame3")->title(), QStringLiteral("Volume Level = 0"));
        QCOMPARE(fx.stored(QStringLiteral("Volume Level")), QStringLiteral("0"));
        control<QSlider>(form, "Slider1")->setValue(50);
        QCOMPARE(fx.player->Volume(), -500);
    }

    void startPlaysTheFirstItemAndMarksIt()
    {
        Loaded l;
        // PushButton1 starts and stops; starting loads the first file and selects it in the file
        // list, whose positions count from 1.
        control<QPushButton>(*l.form, "PushButton1")->click();
        QCOMPARE(l.fx.player->loads, QStringList{l.files[0]});
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QCOMPARE(l.form->session().lists().fileList().selectedPosition(), 1);
        // The section timer runs only while a file plays, as the checks after pause and stop show.
        QVERIFY(sectionTimerRuns(l.form->session()));

        // The now-playing line says how far the list has come.
        QVERIFY2(control<QLabel>(*l.form, "NowPlayingLine")->text().contains(QLatin1String("file 1 of 3")),
                 qPrintable(control<QLabel>(*l.form, "NowPlayingLine")->text()));

        // PushButton7 moves on to the next file, position 2.
        control<QPushButton>(*l.form, "PushButton7")->click();
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QCOMPARE(l.form->session().lists().fileList().selectedPosition(), 2);
        // Retried, as the line may change only after the click has returned.
        QTRY_VERIFY(control<QLabel>(*l.form, "NowPlayingLine")->text().contains(QLatin1String("file 2 of 3")));

        // PushButton4 pauses and resumes; the timer stops with the pause and runs again on resume.
        control<QPushButton>(*l.form, "PushButton4")->click();
        QCOMPARE(control<QPushButton>(*l.form, "PushButton4")->text(), QStringLiteral("Resume (Ctrl+Shift+C)"));
        QVERIFY(!sectionTimerRuns(l.form->session()));
        control<QPushButton>(*l.form, "PushButton4")->click();
        QCOMPARE(control<QPushButton>(*l.form, "PushButton4")->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        QVERIFY(sectionTimerRuns(l.form->session()));

        control<QPushButton>(*l.form, "PushButton1")->click();
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QVERIFY(!sectionTimerRuns(l.form->session()));
    }

    void sectionEndMovesOnByTheTimer()
    {
        Loaded l;
        // Text1 is set before starting; the section's end is then read from the transport.
        control<QLineEdit>(*l.form, "Text1")->setText(QStringLiteral("5"));
        control<QPushButton>(*l.form, "PushButton1")->click();
        const double section = l.form->session().transport().section().end;
        // Moves the player 0.01 past the section end, so the next timer tick moves on to the
        // second file.
        l.fx.player->advance(section - l.fx.player->Position() + 0.01);
        QTRY_COMPARE(l.fx.player->loads.size(), 2);
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
    }

    void emptiedPlayListIsReportedOnceThenPlayingGoesOn()
    {
        Loaded l;
        control<QPushButton>(*l.form, "PushButton1")->click();
        control<QPushButton>(*l.form, "PushButton11")->click(); // clear the file list while the section plays
        // Waits for the rebuild after the clearing to leave the play list empty.
        QTRY_COMPARE(l.form->session().lists().playList().count(), 0);
        // Ending the stream looks for the next file, finds none and says so.
        l.fx.player->endStream();
        QCOMPARE(l.fx.boxes.messages(), QStringList{QStringLiteral("No files added.")});
        // Each tick of the section timer looks for a file to play, and finds none.
        QVERIFY(sectionTimerRuns(l.form->session()));
        // The ticks are counted on the transport's timer, found by its object name.
        QSignalSpy ticks(l.form->session().transport().findChild<QTimer *>(QStringLiteral("tmrTimer")),
                         &QTimer::timeout);
        QTRY_VERIFY(ticks.size() >= 3);
        // Three or more ticks and still one message: the empty list is reported only once.
        QCOMPARE(l.fx.boxes.messages().size(), 1);

        // Files again: the next tick plays on without a command.
        l.form->session().lists().fileList().append(l.files[1]);
        // The rebuild brings the file back, and a tick plays it without any command.
        l.form->session().lists().rebuild();
        QTRY_COMPARE(l.fx.player->loads.size(), 2);
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QCOMPARE(l.fx.boxes.messages().size(), 1);
    }

    void clickOnTheFileListPlaysThatFileOrStops()
    {
        Loaded l;
        const QModelIndex third = l.form->session().lists().fileList().index(2, 0);
        // Position 3 is selected but row 2, 0-based, is clicked: the clicked entry is what plays.
        l.form->session().lists().fileList().select(3);
        emit control<QTreeView>(*l.form, "ListView1")->clicked(third);
        QCOMPARE(l.fx.player->loads, QStringList{l.files[2]});
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));

        // While playing, a click stops and leaves the clicked file pending.
        l.form->session().lists().fileList().select(1);
        // While playing, the click on row 0 stops rather than plays.
        emit control<QTreeView>(*l.form, "ListView1")->clicked(l.form->session().lists().fileList().index(0, 0));
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(l.fx.player->State(), 0);
        // Next then plays the clicked file, files[0], not the one after it.
        control<QPushButton>(*l.form, "PushButton7")->click();
        QCOMPARE(l.fx.player->loads.last(), l.files[0]);
    }

    // A real click below the last entry is a click on the list: the selected
    // entry plays, as a click on it would.
    void clickBelowTheLastEntryPlaysTheSelectedOne()
    {
        Loaded l;
        QTreeView *list = control<QTreeView>(*l.form, "ListView1");
        QVERIFY(QTest::qWaitForWindowExposed(l.form));
        // Position 2 is selected, so files[1] is what a click below the rows should play.
        l.form->session().lists().fileList().select(2);
        const QRect last = list->visualRect(l.form->session().lists().fileList().index(2, 0));
        // Two row heights below the last row's bottom, checked next to hit no entry.
        const QPoint below(last.center().x(), last.bottom() + 2 * last.height());
        QVERIFY(!list->indexAt(below).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(l.fx.player->loads, QStringList{l.files[1]});

        // A double-click there is one click: it does not stop at once again.
        l.fx.player->loads.clear();
        // This click stops the play begun above.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(l.fx.player->State(), 0);
        // The order a window system delivers a double-click in.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // Buttons are held for the press and the double-click and none for each release.
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, below, list->viewport()->mapToGlobal(below), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        // The press played again and the double-click did not count as a further click: one load,
        // still playing.
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QCOMPARE(l.fx.player->loads, QStringList{l.files[1]});
    }

    // During a rebuild the old play list no longer matches the file list, so
    // a click waits for the new one and plays the entry that was clicked.
    void clickDuringARebuildPlaysTheClickedEntry()
    {
        Form1Fixture fx;
        const QString music = fx.home.makeDir(QStringLiteral("music")) + QLatin1Char('/');
        const QString folder = fx.home.makeDir(QStringLiteral("folder")) + QLatin1Char('/');
        const QString old = touchFile(music + QStringLiteral("old.mp3"));
        const QString added = touchFile(music + QStringLiteral("added.mp3"));
        touchFile(folder + QStringLiteral("song.mp3"));
        // The saved file list holds old.mp3 and the one folder holds song.mp3, so the first play
        // list has two items.
        fx.prepareSettingsInOrder({{QStringLiteral("Files"), ListFormats::fileListText({old})},
                                   {QStringLiteral("ListView3"), folder + QLatin1Char(';')}});
        ListingGate gate;
        const auto open = qScopeGuard([&] { gate.release(); });
        // Each folder scan goes through the gate, which lets the test hold a rebuild partway.
        fx.listFiles = gate.lister();
        Form1 &form = fx.load();
        QTRY_COMPARE(form.session().lists().playList().count(), 2);
        QTRY_VERIFY(!form.session().lists().isBusy());

        // The file list is emptied and refilled while the rebuild that
        // follows is held: entry 1 is the added file, item 1 of the old play
        // list is still the old one.
        gate.hold();
        // Clearing starts a rebuild, which stops at the held gate.
        control<QPushButton>(form, "PushButton11")->click();
        QVERIFY(gate.waitUntilHeld());
        // added.mp3, given relative to the music folder, becomes entry 1 while the play list is
        // still the old one.
        form.session().addCommandLinePaths({added}, music);
        QCOMPARE(form.session().lists().playList().item(1), old);
        form.session().lists().fileList().select(1);
        emit control<QTreeView>(form, "ListView1")->clicked(form.session().lists().fileList().index(0, 0));
        // Nothing plays while the rebuild is held.
        QVERIFY(fx.player->loads.isEmpty());

        gate.release();
        // Once released, the clicked entry plays: the added file, not old.mp3 at item 1 of the old
        // list.
        QTRY_COMPARE(fx.player->loads, QStringList{added});
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    void closingWhilePlayingStopsThePlayerFirst()
    {
        Loaded l;
        control<QPushButton>(*l.form, "PushButton1")->click();
        QCOMPARE(l.fx.player->State(), 1);
        // The close request stops the player once, ends the process once and saves the file list.
        l.form->Form_QueryUnload();
        QCOMPARE(l.fx.player->stopsPlaying, 1);
        QCOMPARE(l.fx.processEnds, 1);
        QCOMPARE(l.fx.stored(QStringLiteral("Files")), ListFormats::fileListText(l.files));
    }

    void emptyPlayListSaysSo()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // Start with no files or folders at all.
        control<QPushButton>(form, "PushButton1")->click();
        // Said once the start-up rebuild has found nothing.
        QTRY_COMPARE(fx.boxes.messages(), QStringList{QStringLiteral("No files added.")});
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QVERIFY(!sectionTimerRuns(form.session()));
    }

    // The play list is still being made when the window shows; a command
    // given then waits for it instead of saying there are no files.
    void commandWaitsForTheFirstPlayList_data()
    {
        // A row gives the songs made in the folder, the buttons clicked in order, the 1-based play
        // list positions expected to load, and the messages expected.
        QTest::addColumn<int>("filesInFolder");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<int>>("played");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("start") << 3 << QStringList{QStringLiteral("PushButton1")} << QList<int>{1} << QStringList();
        QTest::newRow("next") << 3 << QStringList{QStringLiteral("PushButton7")} << QList<int>{2} << QStringList();
        // Previous from the start plays position 3, the last of the three.
        QTest::newRow("previous") << 3 << QStringList{QStringLiteral("PushButton6")} << QList<int>{3} << QStringList();
        // Pause before anything plays is refused, and the message comes only once the list is
        // ready.
        QTest::newRow("pause") << 3 << QStringList{QStringLiteral("PushButton4")} << QList<int>()
                               << QStringList{QStringLiteral("Please start playing first.")};
        // One command at a time: a second one while the first waits is dropped.
        QTest::newRow("start, then next dropped")
            << 3 << QStringList{QStringLiteral("PushButton1"), QStringLiteral("PushButton7")} << QList<int>{1}
            << QStringList();
        // An empty folder: the waiting start ends in the no-files message.
        QTest::newRow("folder without MP3s") << 0 << QStringList{QStringLiteral("PushButton1")} << QList<int>()
                                             << QStringList{QStringLiteral("No files added.")};
    }
    void commandWaitsForTheFirstPlayList()
    {
        QFETCH(int, filesInFolder);
        QFETCH(QStringList, buttons);
        QFETCH(QList<int>, played);
        QFETCH(QStringList, messages);

        Form1Fixture fx;
        const QString folder = fx.home.makeDir(QStringLiteral("music")) + QLatin1Char('/');
        for (int i = 1; i <= filesInFolder; ++i)
            touchFile(folder + QStringLiteral("song%1.mp3").arg(i));
        fx.prepareSettingsInOrder({{QStringLiteral("ListView3"), folder + QLatin1Char(';')}});
        ListingGate gate;
        // A failed check must not leave the worker waiting at the gate.
        const auto open = qScopeGuard([&] { gate.release(); });
        // Held before load, so the start-up scan blocks and the window comes up with no play list
        // yet.
        gate.hold();
        fx.listFiles = gate.lister();
        Form1 &form = fx.load();
        // Goes on only once the worker is blocked in the gate.
        QVERIFY(gate.waitUntilHeld());

        for (const QString &name : buttons)
            form.findChild<QPushButton *>(name)->click();
        // What the clicks left for the event loop has run; the commands still wait.
        QVERIFY(passPostedEvents());
        QVERIFY(fx.boxes.shown.isEmpty());
        QVERIFY(fx.player->loads.isEmpty());
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(pointerKind(form), 11);

        gate.release();
        QTRY_VERIFY(!form.session().lists().isBusy());
        QTRY_COMPARE(fx.player->loads.size(), played.size());
        QStringList expected;
        // Positions are turned into paths through the finished play list.
        for (int position : played)
            expected << form.session().lists().playList().item(position);
        QCOMPARE(fx.player->loads, expected);
        QCOMPARE(fx.boxes.messages(), messages);
        QVERIFY(fx.boxes.errors().isEmpty());
    }

    void commandDuringALaterRebuildUsesTheOldPlayList()
    {
        Form1Fixture fx;
        const QString folder = fx.home.makeDir(QStringLiteral("music")) + QLatin1Char('/');
        for (int i = 1; i <= 3; ++i)
            touchFile(folder + QStringLiteral("song%1.mp3").arg(i));
        fx.prepareSettingsInOrder({{QStringLiteral("ListView3"), folder + QLatin1Char(';')}});
        ListingGate gate;
        const auto open = qScopeGuard([&] { gate.release(); });
        fx.listFiles = gate.lister();
        Form1 &form = fx.load();
        QTRY_COMPARE(form.session().lists().playList().count(), 3);
        QTRY_VERIFY(!form.session().lists().isBusy());
        const QStringList before = form.session().lists().playList().items();

        // A fourth song makes the next rebuild's list differ from the old one.
        touchFile(folder + QStringLiteral("song4.mp3"));
        gate.hold();
        form.session().lists().rebuild();
        QVERIFY(gate.waitUntilHeld());
        // Start during the held rebuild plays at once from the old list, its first item.
        control<QPushButton>(form, "PushButton1")->click();
        QCOMPARE(fx.player->loads, QStringList{before.first()});
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));

        gate.release();
        // After release the new list has four items and the start is not played again.
        QTRY_COMPARE(form.session().lists().playList().count(), 4);
        QCOMPARE(fx.player->loads.size(), 1);
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    void startUpRebuildsFromTheFolders()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("tree/sub"));
        // A file two levels down with an upper-case suffix is found, listed after the top folder's
        // own file.
        touchFile(dir + QStringLiteral("/deep.MP3"));
        const QString top = fx.home.path() + QStringLiteral("/tree/");
        touchFile(top + QStringLiteral("top.mp3"));
        fx.prepareSettings({{QStringLiteral("ListView3"), top + QLatin1Char(';')}});
        Form1 &form = fx.load();
        QTRY_COMPARE(form.session().lists().playList().items(),
                     (QStringList{top + QStringLiteral("top.mp3"), top + QStringLiteral("sub/deep.MP3")}));
        QCOMPARE(form.session().lists().playList().current(), 1);
        QTRY_COMPARE(pointerKind(form), 0);
    }

    void listCommandsClearAndRemove()
    {
        Loaded l;
        const QString folderA = l.fx.home.makeDir(QStringLiteral("A")) + QLatin1Char('/');
        const QString folderB = l.fx.home.makeDir(QStringLiteral("B")) + QLatin1Char('/');
        l.form->session().lists().folderList().appendMany({folderA, folderB});
        l.form->session().lists().folderList().select(1);
        // A key other than Delete leaves the folders alone.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(control<QTreeView>(*l.form, "ListView3"), &other);
        QCOMPARE(l.form->session().lists().folderList().count(), 2);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // Delete removes the selected folder, position 1, which is folderA.
        QCoreApplication::sendEvent(control<QTreeView>(*l.form, "ListView3"), &del);
        QCOMPARE(l.form->session().lists().folderList().items(), QStringList{folderB});
        // Removing a folder starts a rebuild; waiting keeps the clear below from arriving while
        // the lists are busy, when list commands do nothing.
        QTRY_VERIFY(!l.form->session().lists().isBusy());

        control<QPushButton>(*l.form, "PushButton11")->click();
        QCOMPARE(l.form->session().lists().fileList().count(), 0);
        QTRY_COMPARE(l.form->session().lists().playList().count(), 0);
        // The change is saved without waiting for the shutdown.
        QTRY_COMPARE(l.fx.stored(QStringLiteral("Files")), QString());
        // The remaining folder is stored with its closing semicolon.
        QTRY_COMPARE(l.fx.stored(QStringLiteral("ListView3")), folderB + QLatin1Char(';'));

        // Busy: the commands do nothing.
        BusyLists busy(l.form->session().lists().jobs());
        control<QPushButton>(*l.form, "PushButton10")->click();
        QCOMPARE(l.form->session().lists().folderList().count(), 1);
        QVERIFY(busy.release());
        // Once released, the same click empties the one-entry folder list.
        control<QPushButton>(*l.form, "PushButton10")->click();
        QCOMPARE(l.form->session().lists().folderList().count(), 0);
    }
};

// Expands to the test program's main(), which runs every slot above in turn.
QTEST_MAIN(TestForm1Commands)
#include "test_form1_commands.moc"
