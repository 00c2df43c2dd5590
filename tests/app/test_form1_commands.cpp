#include "SectionSequencer.h"
#include "playlist/ListingGate.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/ThreeFileWindow.h"
#include "support/TouchFile.h"

#include <QFile>
#include <QGroupBox>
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
    void startUpHandsTheSliderVolumeToThePlayer()
    {
        Form1Fixture fx;
        fx.prepareSettings({{QStringLiteral("Volume Level"), QStringLiteral("99")}});
        Form1 &form = fx.load();
        QCOMPARE(fx.player->Volume(), -10);
        form.Slider1->setValue(0);
        QCOMPARE(fx.player->Volume(), -10000);
        QCOMPARE(form.Frame3->title(), QStringLiteral("Volume Level = 0"));
        QCOMPARE(fx.stored(QStringLiteral("Volume Level")), QStringLiteral("0"));
        form.Slider1->setValue(50);
        QCOMPARE(fx.player->Volume(), -500);
    }

    void startPlaysTheFirstItemAndMarksIt()
    {
        Loaded l;
        l.form->PushButton1->click();
        QCOMPARE(l.fx.player->loads, QStringList{l.files[0]});
        QCOMPARE(l.form->PushButton1->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QCOMPARE(l.form->fileList().selectedPosition(), 1);
        QVERIFY(l.form->sectionTimer().isActive());

        l.form->PushButton7->click();
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QCOMPARE(l.form->fileList().selectedPosition(), 2);

        l.form->PushButton4->click();
        QCOMPARE(l.form->PushButton4->text(), QStringLiteral("Resume (Ctrl+Shift+C)"));
        QVERIFY(!l.form->sectionTimer().isActive());
        l.form->PushButton4->click();
        QCOMPARE(l.form->PushButton4->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        QVERIFY(l.form->sectionTimer().isActive());

        l.form->PushButton1->click();
        QCOMPARE(l.form->PushButton1->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QVERIFY(!l.form->sectionTimer().isActive());
    }

    void sectionEndMovesOnByTheTimer()
    {
        Loaded l;
        l.form->Text1->setText(QStringLiteral("5"));
        l.form->PushButton1->click();
        const int section = l.form->sequencer()->state().SectionEnd;
        l.fx.player->advance(section - l.fx.player->Position() + 0.01);
        QTRY_COMPARE(l.fx.player->loads.size(), 2);
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
    }

    void emptiedPlayListIsReportedOnceThenPlayingGoesOn()
    {
        Loaded l;
        l.form->PushButton1->click();
        l.form->PushButton11->click(); // clear the file list while the section plays
        QTRY_COMPARE(l.form->playList().count(), 0);
        l.fx.player->endStream();
        QCOMPARE(l.fx.boxes.messages(), QStringList{QStringLiteral("No files added.")});
        QTest::qWait(350); // a few ticks of the section timer
        QCOMPARE(l.fx.boxes.messages().size(), 1);

        // Files again: the next tick plays on without a command.
        l.form->fileList().append(l.files[1]);
        l.form->rebuilder().CorrelateListviewsWrapper();
        QTRY_COMPARE(l.fx.player->loads.size(), 2);
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QCOMPARE(l.fx.boxes.messages().size(), 1);
    }

    void clickOnTheFileListPlaysThatFileOrStops()
    {
        Loaded l;
        const QModelIndex third = l.form->fileList().index(2, 0);
        l.form->fileList().select(3);
        emit l.form->ListView1->clicked(third);
        QCOMPARE(l.fx.player->loads, QStringList{l.files[2]});
        QCOMPARE(l.form->PushButton1->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));

        // While playing, a click stops and leaves the clicked file pending.
        l.form->fileList().select(1);
        emit l.form->ListView1->clicked(l.form->fileList().index(0, 0));
        QCOMPARE(l.form->PushButton1->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(l.fx.player->State(), 0);
        l.form->PushButton7->click();
        QCOMPARE(l.fx.player->loads.last(), l.files[0]);
    }

    void closingWhilePlayingStopsThePlayerFirst()
    {
        Loaded l;
        l.form->PushButton1->click();
        QCOMPARE(l.fx.player->State(), 1);
        l.form->Form_QueryUnload();
        QCOMPARE(l.fx.player->stopsPlaying, 1);
        QCOMPARE(l.fx.processEnds, 1);
        QCOMPARE(l.fx.stored(QStringLiteral("Files")), ListFormats::fileListText(l.files));
    }

    void emptyPlayListSaysSo()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        form.PushButton1->click();
        // Said once the start-up rebuild has found nothing.
        QTRY_COMPARE(fx.boxes.messages(), QStringList{QStringLiteral("No files added.")});
        QCOMPARE(form.PushButton1->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QVERIFY(!form.sectionTimer().isActive());
    }

    // The play list is still being made when the window shows; a command
    // given then waits for it instead of saying there are no files.
    void commandWaitsForTheFirstPlayList_data()
    {
        QTest::addColumn<int>("filesInFolder");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<int>>("played");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("start") << 3 << QStringList{QStringLiteral("PushButton1")} << QList<int>{1} << QStringList();
        QTest::newRow("next") << 3 << QStringList{QStringLiteral("PushButton7")} << QList<int>{2} << QStringList();
        QTest::newRow("previous") << 3 << QStringList{QStringLiteral("PushButton6")} << QList<int>{3} << QStringList();
        QTest::newRow("pause") << 3 << QStringList{QStringLiteral("PushButton4")} << QList<int>()
                               << QStringList{QStringLiteral("Please start playing first.")};
        QTest::newRow("start then next, in that order")
            << 3 << QStringList{QStringLiteral("PushButton1"), QStringLiteral("PushButton7")} << QList<int>{1, 2}
            << QStringList();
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
        gate.hold();
        fx.beforeLoad = [&](Form1 &form) { form.rebuilder().setBuilder(PlayListBuilder(gate.lister())); };
        Form1 &form = fx.load();
        QVERIFY(gate.waitUntilHeld());

        for (const QString &name : buttons)
            form.findChild<QPushButton *>(name)->click();
        QTest::qWait(50); // events run meanwhile; the commands still wait
        QVERIFY(fx.boxes.shown.isEmpty());
        QVERIFY(fx.player->loads.isEmpty());
        QCOMPARE(form.PushButton1->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(form.pointer().kind(), int(PointerState::Hourglass));

        gate.release();
        QTRY_VERIFY(!form.rebuilder().isBusy());
        QTRY_COMPARE(fx.player->loads.size(), played.size());
        QStringList expected;
        for (int position : played)
            expected << form.playList().item(position);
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
        fx.beforeLoad = [&](Form1 &form) { form.rebuilder().setBuilder(PlayListBuilder(gate.lister())); };
        Form1 &form = fx.load();
        QTRY_COMPARE(form.playList().count(), 3);
        QTRY_VERIFY(!form.rebuilder().isBusy());
        const QStringList before = form.playList().items();

        touchFile(folder + QStringLiteral("song4.mp3"));
        gate.hold();
        form.rebuilder().CorrelateListviewsWrapper();
        QVERIFY(gate.waitUntilHeld());
        form.PushButton1->click();
        QCOMPARE(fx.player->loads, QStringList{before.first()});
        QCOMPARE(form.PushButton1->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));

        gate.release();
        QTRY_COMPARE(form.playList().count(), 4);
        QCOMPARE(fx.player->loads.size(), 1);
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    void startUpRebuildsFromTheFolders()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("tree/sub"));
        touchFile(dir + QStringLiteral("/deep.MP3"));
        const QString top = fx.home.path() + QStringLiteral("/tree/");
        touchFile(top + QStringLiteral("top.mp3"));
        fx.prepareSettings({{QStringLiteral("ListView3"), top + QLatin1Char(';')}});
        Form1 &form = fx.load();
        QTRY_COMPARE(form.playList().items(),
                     (QStringList{top + QStringLiteral("top.mp3"), top + QStringLiteral("sub/deep.MP3")}));
        QCOMPARE(form.playList().current(), 1);
        QTRY_COMPARE(form.pointer().kind(), 0);
    }

    void listCommandsClearAndRemove()
    {
        Loaded l;
        const QString folderA = l.fx.home.makeDir(QStringLiteral("A")) + QLatin1Char('/');
        const QString folderB = l.fx.home.makeDir(QStringLiteral("B")) + QLatin1Char('/');
        l.form->folderList().appendMany({folderA, folderB});
        l.form->folderList().select(1);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(l.form->ListView3, &other);
        QCOMPARE(l.form->folderList().count(), 2);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(l.form->ListView3, &del);
        QCOMPARE(l.form->folderList().items(), QStringList{folderB});
        QTRY_VERIFY(!l.form->rebuilder().isBusy());

        l.form->PushButton11->click();
        QCOMPARE(l.form->fileList().count(), 0);
        QTRY_COMPARE(l.form->playList().count(), 0);
        // The change is saved without waiting for the shutdown.
        QTRY_COMPARE(l.fx.stored(QStringLiteral("Files")), QString());
        QTRY_COMPARE(l.fx.stored(QStringLiteral("ListView3")), folderB + QLatin1Char(';'));

        // Busy: the commands do nothing.
        l.form->pointer().setKind(11);
        l.form->PushButton10->click();
        QCOMPARE(l.form->folderList().count(), 1);
        l.form->pointer().setKind(0);
        l.form->PushButton10->click();
        QCOMPARE(l.form->folderList().count(), 0);
    }
};

QTEST_MAIN(TestForm1Commands)
#include "test_form1_commands.moc"
