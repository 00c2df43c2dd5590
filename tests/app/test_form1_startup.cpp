/*
 * Checks how Form1 starts up and shuts down against what is stored on disk. Each case builds its
 * own Form1Fixture and seeds it through prepareSettings, files in the fixture's home or files
 * beside the program. It then calls load (or loadUnsettled) and checks the widgets, the session's
 * list models, the stored values and the boxes the fixture recorded. Settings are prepared before
 * load because the form reads them while loading. Later changes are checked through fx.stored and
 * storedList, which read what reached disk.
 */
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/StoredLists.h"
#include "support/TouchFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeView>
#include <QtTest>

// Every slot is a separate QTest case, and each one starts from a fresh fixture, so no case
// depends on what an earlier one stored.
class TestForm1Startup : public QObject
{
    Q_OBJECT

private slots:
    // With nothing stored, the form gives empty lists, the first option chosen, volume 50 in both
    // the slider and its frame's title, and "10" in Text1, with no box. Timer1 is expected to be
    // running at a 10 ms interval once load returns.
    void firstRunGivesTheDefaults()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        QCOMPARE(form.session().lists().fileList().count(), 0);
        QCOMPARE(form.session().lists().folderList().count(), 0);
        QVERIFY(control<QRadioButton>(form, "Option1")->isChecked());
        QVERIFY(!control<QRadioButton>(form, "Option2")->isChecked());
        QCOMPARE(control<QSlider>(form, "Slider1")->value(), 50);
        QCOMPARE(control<QGroupBox>(form, "Frame3")->title(), QStringLiteral("Volume Level = 50"));
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("10"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessaloop"));
        QVERIFY(fx.boxes.shown.isEmpty());
        QVERIFY(timer1(form)->isActive());
        QCOMPARE(timer1(form)->interval(), 10);
    }

    // Stored files are split on ListFormats::FileSeparator and folders on ';'. Traced: Files a,
    // blank, gone, b, a comes back as a, b, a, so the blank entry and the missing file are dropped
    // while order and the duplicate are kept. Folders come back untested: a folder that does not
    // exist stays, and only the empty entry between the two semicolons is dropped.
    void listsComeBackByTheirRules()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("music"));
        const QString a = touchFile(dir + QStringLiteral("/a.mp3"));
        const QString b = touchFile(dir + QStringLiteral("/b c.mp3"));
        const QString gone = dir + QStringLiteral("/deleted.mp3");
        const QString sep = ListFormats::FileSeparator;
        // Both texts end with their separator, so the empty piece after the last one must be
        // skipped as well.
        fx.prepareSettings({
            {QStringLiteral("Files"), a + sep + QStringLiteral("  ") + sep + gone + sep + b + sep + a + sep},
            {QStringLiteral("ListView3"), QStringLiteral("/no/such/folder/;;") + dir + QStringLiteral("/;")},
        });
        Form1 &form = fx.load();
        QCOMPARE(form.session().lists().fileList().items(), (QStringList{a, b, a}));
        QCOMPARE(form.session().lists().folderList().items(),
                 (QStringList{QStringLiteral("/no/such/folder/"), dir + QStringLiteral("/")}));
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // The window shows before the stored lists are read: empty lists under
    // the hourglass, a button's list command waits for them, and the lists
    // then come whole, the command's file after them.
    void theWindowShowsBeforeTheListsAreRead()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("music"));
        const QString a = touchFile(dir + QStringLiteral("/a.mp3"));
        const QString b = touchFile(dir + QStringLiteral("/b.mp3"));
        const QString added = touchFile(dir + QStringLiteral("/added.mp3"));
        // Lists of the usual size are read at once; folders are taken
        // untested, so they make the lists large enough to be read later.
        QString folders;
        // There are ReadAtOnceEntries folder entries; with the two files added, the stored lists
        // go past the size that is read at once, which forces the deferred read.
        for (qint64 i = 0; i < Lifecycle::ReadAtOnceEntries; ++i)
            folders += QStringLiteral("/no/such/folder/%1/;").arg(i);
        fx.prepareSettings({{QStringLiteral("Files"), ListFormats::fileListText({a, b})},
                            {QStringLiteral("ListView3"), folders}});

        // loadUnsettled returns before the deferred read has run, so the file view still has no
        // rows and the wait cursor is up.
        Form1 &form = fx.loadUnsettled();
        auto *fileView = control<QTreeView>(form, "ListView1");
        QCOMPARE(fileView->model()->rowCount(), 0);
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
        // The chooser's answer is queued before the click, and the click must not ask for it yet,
        // because the list command waits for the lists.
        fx.choosers.fileAnswers << QStringList{added};
        control<QPushButton>(form, "PushButton5")->click();
        QVERIFY(fx.choosers.filesAsked.isEmpty());
        // Showing the window lets the event loop run, so the deferred read finishes and the
        // waiting command then asks the chooser exactly once.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTRY_COMPARE(fx.choosers.filesAsked.size(), 1);
        // The added file comes after both stored ones, which shows the command ran on the whole
        // loaded list and not on the empty one.
        QCOMPARE(form.session().lists().fileList().items(), (QStringList{a, b, added}));
        QCOMPARE(fileView->model()->rowCount(), 3);
        // The play list is filled after the file list, so this check waits for it for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form.session().lists().playList().items(), (QStringList{a, b, added}), 30000);
        QTRY_VERIFY(form.cursor().shape() != Qt::WaitCursor);
        // The added file reached the list database as well as the model.
        QCOMPARE(storedList(ListStore::Which::Files), (QStringList{a, b, added}));
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // Stored Option1 0 and Option2 1 select the second button, and volume 73 shows in both the
    // slider and its frame title. Text1 comes back exactly as stored, even when it is not a
    // number.
    void storedOptionsVolumeAndSecondsComeBack()
    {
        Form1Fixture fx;
        fx.prepareSettings({{QStringLiteral("Option1"), QStringLiteral("0")},
                            {QStringLiteral("Option2"), QStringLiteral("1")},
                            {QStringLiteral("Volume Level"), QStringLiteral("73")},
                            {QStringLiteral("Text1"), QStringLiteral("abc")}});
        Form1 &form = fx.load();
        QVERIFY(!control<QRadioButton>(form, "Option1")->isChecked());
        QVERIFY(control<QRadioButton>(form, "Option2")->isChecked());
        QCOMPARE(control<QSlider>(form, "Slider1")->value(), 73);
        QCOMPARE(control<QGroupBox>(form, "Frame3")->title(), QStringLiteral("Volume Level = 73"));
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("abc"));
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // Each row stores one bad value and gives the error description and the Form_Load line that
    // the single error box must name.
    void malformedValuesShowTheBoxAndStartUpGoesOn_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("description");
        QTest::newRow("Option1 not a number") << "Option1"
                                              << "yes" << 170 << "Type mismatch";
        // With "Play randomly" stored as selected, its click handler would rewrite
        // Option2 before it is read; stored unselected, nothing rewrites it.
        QTest::newRow("Option2 empty") << "Option2"
                                       << "" << 172 << "Type mismatch";
        // Volume values of 101 and -1, each just outside 0 to 100, both fail as an invalid
        // property value, while a text that is no number fails as a type mismatch.
        QTest::newRow("volume above range") << "Volume Level"
                                            << "101" << 174 << "Invalid property value";
        QTest::newRow("volume below range") << "Volume Level"
                                            << "-1" << 174 << "Invalid property value";
    }
    void malformedValuesShowTheBoxAndStartUpGoesOn()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, line);
        QFETCH(QString, description);
        Form1Fixture fx;
        // Text1 is stored as 7 in every row so that the end of the case can show that loading went
        // on past the failed step.
        QMap<QString, QString> stored{{key, value}, {QStringLiteral("Text1"), QStringLiteral("7")}};
        // For the Option2 row, Option1 is stored unselected so that its click handler does not
        // rewrite Option2 before the bad value is read.
        if (key == QLatin1String("Option2"))
            stored.insert(QStringLiteral("Option1"), QStringLiteral("0"));
        fx.prepareSettings(stored);
        Form1 &form = fx.load();
        // Exactly one box appears: the bad value stops only its own step.
        QCOMPARE(fx.boxes.errors().size(), 1);
        // The box text is the description, then the procedure and line the failure is put at, then
        // a request to send a screenshot. The parts are joined by CR LF and then by two CRs,
        // exactly as written here.
        QCOMPARE(fx.boxes.errors().first(),
                 description + QStringLiteral("\r\nin Quenbrook2021/08/31.Form1.Form_Load at line ")
                     + QString::number(line)
                     + QStringLiteral("\r\rPlease email screenshot of this message to support@halvergate.example"));
        if (key == QLatin1String("Option1"))
            QVERIFY(!control<QRadioButton>(form, "Option1")->isChecked());
        if (key == QLatin1String("Option2"))
            QVERIFY(!control<QRadioButton>(form, "Option1")->isChecked() && !control<QRadioButton>(form, "Option2")->isChecked());
        // After a failed volume read, the slider stays at 0 and the frame title shows 0 to match.
        if (key == QLatin1String("Volume Level")) {
            QCOMPARE(control<QSlider>(form, "Slider1")->value(), 0);
            QCOMPARE(control<QGroupBox>(form, "Frame3")->title(), QStringLiteral("Volume Level = 0"));
        }
        // The later steps still ran.
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("7"));
    }

    void volumeIsReadLeniently()
    {
        Form1Fixture fx;
        // " 62.5 dB" is accepted without a box: the leading space and the trailing text are
        // ignored, and 62.5 becomes 62, not 63.
        fx.prepareSettings({{QStringLiteral("Volume Level"), QStringLiteral(" 62.5 dB")}});
        Form1 &form = fx.load();
        QCOMPARE(control<QSlider>(form, "Slider1")->value(), 62); // halves go to the even neighbour
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // Each option click and each Text1 edit is written at once, with no shutdown. The chosen
    // button is stored as 1 and the other as 0, and Text1 is kept with its spaces.
    void optionClicksAndSecondsAreSavedAsTheyChange()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        control<QRadioButton>(form, "Option2")->click();
        QCOMPARE(fx.stored(QStringLiteral("Option1")), QStringLiteral("0"));
        QCOMPARE(fx.stored(QStringLiteral("Option2")), QStringLiteral("1"));
        control<QRadioButton>(form, "Option1")->click();
        QCOMPARE(fx.stored(QStringLiteral("Option1")), QStringLiteral("1"));
        QCOMPARE(fx.stored(QStringLiteral("Option2")), QStringLiteral("0"));
        control<QLineEdit>(form, "Text1")->setText(QStringLiteral(" 12 "));
        QCOMPARE(fx.stored(QStringLiteral("Text1")), QStringLiteral(" 12 "));
    }

    // Traced: Files holds a and gone, and gone is dropped on load, so shutdown saves a followed by
    // the separator. Folders are saved each followed by ';', and a ';' inside a path is escaped
    // with a backslash. The process end is requested once.
    void shutdownSavesBothListsAndEnds()
    {
        Form1Fixture fx;
        const QString dir = fx.home.makeDir(QStringLiteral("m"));
        const QString a = touchFile(dir + QStringLiteral("/a.mp3"));
        const QString gone = dir + QStringLiteral("/gone.mp3");
        const QString sep = ListFormats::FileSeparator;
        fx.prepareSettings({{QStringLiteral("Files"), a + sep + gone + sep}});
        Form1 &form = fx.load();
        form.session().lists().folderList().append(QStringLiteral("/m/semi;colon/"));
        form.session().lists().folderList().append(QStringLiteral("/m/plain/"));
        form.Form_QueryUnload();
        QCOMPARE(fx.processEnds, 1);
        QCOMPARE(fx.stored(QStringLiteral("Files")), a + sep);
        QCOMPARE(fx.stored(QStringLiteral("ListView3")), QStringLiteral("/m/semi\\;colon/;/m/plain/;"));
        // A second close request while the first runs does nothing more.
        form.Form_QueryUnload();
        QCOMPARE(fx.processEnds, 1);
    }

    // Closing the window runs the same shutdown: one process end, and the appended file is saved
    // followed by the file separator.
    void closingTheWindowRunsTheShutdown()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        form.show();
        form.session().lists().fileList().append(QStringLiteral("/x/y.mp3"));
        form.close();
        QCOMPARE(fx.processEnds, 1);
        QCOMPARE(fx.stored(QStringLiteral("Files")), QStringLiteral("/x/y.mp3||MySeparator12||"));
    }

    // A damaged list database is kept aside unchanged; the program starts
    // with empty lists and says where the file went.
    void damagedListsAreKeptAsideAndAnnounced()
    {
        Form1Fixture fx;
        // The damaged file is placed at the path ListStore opens by default, so load finds it
        // there.
        const QString path = ListStore::defaultPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The literal has 40 characters; a length of 41 also takes its terminating zero byte, so
        // 200 copies make 8200 bytes of non-database content.
        const QByteArray junk("this is not a database, only junk bytes\n", 41);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 200; ++i)
                f.write(junk);
        }
        // Load starts with empty lists. The message naming the backup arrives later, hence the
        // retrying check.
        Form1 &form = fx.load();
        QVERIFY(form.session().lists().fileList().isEmpty());
        QTRY_COMPARE(fx.boxes.messages().size(), 1);
        const QString backup = fx.lists->backupPath();
        QVERIFY(!backup.isEmpty());
        QVERIFY2(fx.boxes.messages().first().contains(backup), qPrintable(fx.boxes.messages().first()));
        QFile kept(backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The backup holds exactly the bytes that were written, so the file was moved aside
        // unchanged.
        QCOMPARE(kept.readAll(), junk.repeated(200));
        // The notice is a plain message box, not an error box.
        QVERIFY(fx.boxes.errors().isEmpty());
    }

    // Every list change is on disk when it returns, and only that change is
    // written: an entry another copy added meanwhile stays.
    void listChangesAreOnDiskAtOnce()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // Each change goes straight to disk: storedList reads the database and already sees these
        // appends with no shutdown.
        form.session().lists().fileList().append(QStringLiteral("/a.mp3"));
        form.session().lists().fileList().append(QStringLiteral("/b.mp3"));
        form.session().lists().folderList().append(QStringLiteral("/f/"));
        QCOMPARE(storedList(ListStore::Which::Files), (QStringList{QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")}));
        QCOMPARE(storedList(ListStore::Which::Folders), QStringList{QStringLiteral("/f/")});
        {
            // A second ListStore on the same database acts as another running copy. Mirroring the
            // files into its own model and appending writes /theirs.mp3, which the form's model
            // never sees.
            ListStore other;
            QVERIFY(other.open());
            PathListModel theirs;
            other.mirror(ListStore::Which::Files, &theirs, {});
            theirs.append(QStringLiteral("/theirs.mp3"));
        }
        // Only the removed row is deleted on disk. The expected result loses /a.mp3 and keeps
        // /b.mp3, and /theirs.mp3 stays as well.
        form.session().lists().fileList().removeAt(1);
        QCOMPARE(storedList(ListStore::Which::Files),
                 (QStringList{QStringLiteral("/b.mp3"), QStringLiteral("/theirs.mp3")}));
        // Clearing deletes only the entries this form holds, so the other copy's entry survives.
        form.session().lists().fileList().clear();
        QCOMPARE(storedList(ListStore::Which::Files), QStringList{QStringLiteral("/theirs.mp3")});
        QCOMPARE(fx.processEnds, 0);
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    // A stylesheet at x/o.cjs in the program folder is applied exactly as written. Frame1 and
    // Option1 then take the window's button colour as their background.
    void skinFileBesideTheProgramIsApplied()
    {
        Form1Fixture fx;
        QDir(fx.programDir.path()).mkpath(QStringLiteral("x"));
        QFile skin(fx.programDir.path() + QStringLiteral("/x/o.cjs"));
        QVERIFY(skin.open(QIODevice::WriteOnly));
        skin.write("QPushButton { color: rgb(1, 2, 3); }");
        skin.close();
        Form1 &form = fx.load();
        QCOMPARE(form.styleSheet(), QStringLiteral("QPushButton { color: rgb(1, 2, 3); }"));
        const QColor face = form.palette().color(QPalette::Button);
        QCOMPARE(control<QGroupBox>(form, "Frame1")->palette().color(QPalette::Window), face);
        QCOMPARE(control<QRadioButton>(form, "Option1")->palette().color(QPalette::Window), face);
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    void noSkinNoCursorNoMessage()
    {
        Form1Fixture fx;
        // A folder where the skin file would be counts as no skin: no stylesheet, a white window
        // background and no box. Without HAND-M.CUR there is no hand cursor either.
        QDir(fx.programDir.path()).mkpath(QStringLiteral("x/o.cjs")); // a folder, not a file
        Form1 &form = fx.load();
        QVERIFY(form.styleSheet().isEmpty());
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!form.hasHandCursor());
        QVERIFY(fx.boxes.shown.isEmpty());
    }

    void brokenCursorFileShowsTheBox()
    {
        Form1Fixture fx;
        // An empty HAND-M.CUR cannot be read as a cursor, so the hand cursor stays off and one
        // error box names the cursor step of Form_Load.
        touchFile(fx.programDir.path() + QStringLiteral("/HAND-M.CUR"));
        Form1 &form = fx.load();
        QVERIFY(!form.hasHandCursor());
        QCOMPARE(fx.boxes.errors().size(), 1);
        QVERIFY(fx.boxes.errors().first().contains(QStringLiteral("Form1.Form_Load at line 106")));
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need, and runs each private slot in
// turn.
QTEST_MAIN(TestForm1Startup)
#include "test_form1_startup.moc"
