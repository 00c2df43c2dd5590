/*
 * Tests the trash button (PushButton8) and the sample button (PushButton3). Loaded reuses
 * ThreeFileWindow's fixture, window and three files, and adds the trash folder under the fixture's
 * data home with its files/ and info/ parts. The sample cases put files in the program folder's
 * Samples directory. They read the "Snapshot" setting through record(), which unscrambles it with
 * SampleFiles::ScrambleKey into paths separated by "|". Restarting the program by resetting it and
 * loading again shows when that record is taken.
 */
#include "RecycleBin.h"
#include "SampleFiles.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/ThreeFileWindow.h"
#include "support/TouchFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

// The trash button and the sample button in the window.
class TestForm1Extras : public QObject
{
    Q_OBJECT

    struct Loaded : ThreeFileWindow
    {
        QString trash() const { return fx.home.dataHome() + QStringLiteral("/Trash"); }
    };

    // Ends with a slash, so file names can be appended directly.
    static QString samplesOf(Form1Fixture &fx) { return fx.programDir.path() + QStringLiteral("/Samples/"); }

    static QString record(Form1Fixture &fx)
    {
        return UnscrambleText(fx.stored(QStringLiteral("Snapshot")), QLatin1String(SampleFiles::ScrambleKey));
    }

private slots:
    // Trashing while paused moves the playing file into the trash, with its .trashinfo entry, and
    // removes it from both lists. Playback goes on with the next file and the captions return to
    // playing.
    void trashTakesThePlayingFileAndTheNextPlays()
    {
        Loaded l;
        control<QPushButton>(*l.form, "PushButton1")->click();
        QCOMPARE(l.fx.player->loads, QStringList{l.files[0]});
        QCOMPARE(l.form->session().lists().fileList().selectedPosition(), 1);
        // While paused, the trash command resumes with the next file.
        control<QPushButton>(*l.form, "PushButton4")->click(); // paused: the command resumes with the next file
        QCOMPARE(control<QPushButton>(*l.form, "PushButton4")->text(), QStringLiteral("Resume (Ctrl+Shift+C)"));

        control<QPushButton>(*l.form, "PushButton8")->click();

        QVERIFY(!QFile::exists(l.files[0]));
        QVERIFY(QFile::exists(l.trash() + QStringLiteral("/files/one.mp3")));
        QVERIFY(QFile::exists(l.trash() + QStringLiteral("/info/one.mp3.trashinfo")));
        QCOMPARE(l.form->session().lists().fileList().items(), (QStringList{l.files[1], l.files[2]}));
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QCOMPARE(l.fx.player->State(), 1);
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));
        QCOMPARE(control<QPushButton>(*l.form, "PushButton4")->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        // No question before, no box after.
        QCOMPARE(l.fx.boxes.shown.size(), 0);
        // The program moved the file away itself: the play list lets it go at once.
        QCOMPARE(l.form->session().lists().playList().items(), (QStringList{l.files[1], l.files[2]}));
        // The stored "Files" setting may be written later, so this waits for it.
        QTRY_COMPARE(l.fx.stored(QStringLiteral("Files")), ListFormats::fileListText({l.files[1], l.files[2]}));
    }

    // When the file is already gone, the failure is shown as a message, not an error. The file
    // still leaves the list and the next file plays, and nothing goes into the trash.
    void fileAlreadyGoneIsReportedAndStillLeaves()
    {
        Loaded l;
        control<QPushButton>(*l.form, "PushButton1")->click();
        QVERIFY(QFile::remove(l.files[0]));

        control<QPushButton>(*l.form, "PushButton8")->click();

        QCOMPARE(l.fx.boxes.messages(),
                 QStringList{RecycleBin::failureText(l.files[0], QStringLiteral("No such file or directory"))});
        QVERIFY(l.fx.boxes.messages().constFirst().contains(l.files[0]));
        QCOMPARE(l.fx.boxes.errors(), QStringList());
        QCOMPARE(l.form->session().lists().fileList().items(), (QStringList{l.files[1], l.files[2]}));
        QCOMPARE(l.fx.player->loads.last(), l.files[1]);
        QVERIFY(!QFileInfo::exists(l.trash() + QStringLiteral("/files/one.mp3")));
    }

    // Stopped with nothing selected there is nothing to trash: nothing
    // happens and nothing is said (the design showed two error boxes and
    // then started the next file).
    void nothingToTrashDoesNothing()
    {
        Loaded l;
        l.form->session().lists().fileList().select(0);
        // The command still passes through the gate and finishes exactly once.
        QSignalSpy finished(&l.form->session().gate(), &CommandGate::commandFinished);

        control<QPushButton>(*l.form, "PushButton8")->click();

        QCOMPARE(finished.count(), 1);
        QVERIFY(l.fx.boxes.shown.isEmpty());
        for (const QString &f : l.files)
            QVERIFY(QFile::exists(f));
        QVERIFY(!QFileInfo::exists(l.trash() + QStringLiteral("/files")));
        QCOMPARE(l.form->session().lists().fileList().count(), 3);
        QVERIFY(l.fx.player->loads.isEmpty());
        QCOMPARE(control<QPushButton>(*l.form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
    }

    // At start-up the sample names are recorded sorted without regard to case, so "a tune" comes
    // before "B tune". The button adds both files, asks one question and, on Yes, opens the
    // Samples folder.
    void startUpRecordsTheSamplesAndTheButtonLoadsThem()
    {
        Form1Fixture fx;
        const QString samples = samplesOf(fx);
        QDir().mkpath(samples);
        touchFile(samples + QStringLiteral("B tune.mp3"));
        touchFile(samples + QStringLiteral("a tune.mp3"));
        Form1 &form = fx.load();
        form.show();
        // By name, whatever the letter case.
        QCOMPARE(record(fx), samples + QStringLiteral("a tune.mp3|") + samples + QStringLiteral("B tune.mp3"));

        // Only one Yes is queued. The second question below therefore gets no Yes, and
        // openedFolders stays at one.
        fx.boxes.answers = {true};
        control<QPushButton>(form, "PushButton3")->click();
        const QStringList both{samples + QStringLiteral("a tune.mp3"), samples + QStringLiteral("B tune.mp3")};
        QCOMPARE(form.session().lists().fileList().items(), both);
        QCOMPARE(fx.boxes.questions().size(), 1);
        QCOMPARE(fx.openedFolders, QStringList{samples});
        QTRY_COMPARE(form.session().lists().playList().items(), both);

        // Again: nothing more is added, the question comes again, No opens nothing.
        control<QPushButton>(form, "PushButton3")->click();
        QCOMPARE(form.session().lists().fileList().items(), both);
        QCOMPARE(fx.boxes.questions().size(), 2);
        QCOMPARE(fx.openedFolders.size(), 1);
        QCOMPARE(fx.boxes.errors(), QStringList());
    }

    // With an empty Samples folder no record is written. The first start that finds files writes
    // it, and later files do not change it or get added by the button.
    void theRecordIsTakenOnceAndAgainWhileEmpty()
    {
        Form1Fixture fx;
        const QString samples = samplesOf(fx);
        QDir().mkpath(samples);
        fx.load();
        QCOMPARE(fx.stored(QStringLiteral("Snapshot")), QString());

        // Files came: the next start takes the record.
        touchFile(samples + QStringLiteral("first.mp3"));
        // Resetting the program and loading again acts as a restart on the same settings.
        fx.program.reset();
        fx.load();
        QCOMPARE(record(fx), samples + QStringLiteral("first.mp3"));

        // Once taken it stays, whatever the folder holds later.
        touchFile(samples + QStringLiteral("later.mp3"));
        fx.program.reset();
        Form1 &form = fx.load();
        QCOMPARE(record(fx), samples + QStringLiteral("first.mp3"));
        control<QPushButton>(form, "PushButton3")->click();
        QCOMPARE(form.session().lists().fileList().items(), QStringList{samples + QStringLiteral("first.mp3")});
        QCOMPARE(fx.boxes.errors(), QStringList());
    }
};

QTEST_MAIN(TestForm1Extras)

#include "test_form1_extras.moc"
