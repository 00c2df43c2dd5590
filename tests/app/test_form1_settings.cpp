#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "settings/SaveFailureNotice.h"
#include "support/DacOverrideOff.h"
#include "support/Form1Fixture.h"
#include "support/PostedEvents.h"
#include "support/StoredLists.h"
#include "support/TouchFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

}

// What the window tells the user about a settings file it cannot read or
// write, and what its shutdown does then.
class TestForm1Settings : public QObject
{
    Q_OBJECT

    // A window over a settings file and folder that this thread cannot
    // write; the file holds one file-list entry.
    struct Unwritable
    {
        Form1Fixture fx;
        DacOverrideOff noOverride;
        QString song;
        QString reason;
        QByteArray before;
        std::unique_ptr<ModeChange> fileMode;
        std::unique_ptr<ModeChange> folderMode;
        Form1 *form = nullptr;

        Unwritable()
        {
            song = touchFile(fx.home.makeDir(QStringLiteral("m")) + QStringLiteral("/song.mp3"));
            fx.prepareSettings({{QStringLiteral("Files"), ListFormats::fileListText({song})}});
            before = readFile(fx.home.settingsFile());
            fileMode = std::make_unique<ModeChange>(fx.home.settingsFile(), 0444);
            folderMode = std::make_unique<ModeChange>(fx.home.configHome(), 0555);
            reason = QStringLiteral("the file %1 is read-only").arg(fx.home.settingsFile());
            form = &fx.load();
        }
        bool writesRefused() const
        {
            QFile f(fx.home.settingsFile());
            return !f.open(QIODevice::WriteOnly | QIODevice::Append);
        }
    };

private slots:
    void unreadableFileIsAnnounced()
    {
        Form1Fixture fx;
        QDir().mkpath(fx.home.configHome());
        QFile f(fx.home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Tessaloop]\nText1=5\n[Broken\n");
        f.close();
        Form1 &form = fx.load();
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("10"));
        const QString backup = fx.settings->backupPath();
        QVERIFY(!backup.isEmpty());
        QTRY_COMPARE(fx.boxes.messages().size(), 1);
        QVERIFY2(fx.boxes.messages().first().contains(backup), qPrintable(fx.boxes.messages().first()));
        QVERIFY(fx.boxes.errors().isEmpty());
    }

    void failedSavesAreToldOnce()
    {
        Unwritable u;
        if (!u.writesRefused())
            QSKIP("this process writes read-only files anyway");
        // The start-up stores the options again: the first write fails.
        QTRY_COMPARE(u.fx.boxes.messages(), QStringList{SaveFailureNotice::text(u.reason)});

        for (const char *typed : {"1", "15", "150"}) {
            control<QLineEdit>(*u.form, "Text1")->setText(QLatin1String(typed));
            QVERIFY(passPostedEvents()); // its write has been tried, and failed
        }
        control<QRadioButton>(*u.form, "Option2")->click();
        control<QSlider>(*u.form, "Slider1")->setValue(20);
        QTRY_VERIFY(!u.form->session().lists().isBusy());
        control<QPushButton>(*u.form, "PushButton11")->click(); // the file list, cleared, is saved too
        QTRY_COMPARE(u.form->session().lists().fileList().count(), 0);
        QTRY_VERIFY(!u.form->session().lists().isBusy());
        QVERIFY(passPostedEvents()); // every write asked for so far has been tried
        QCOMPARE(u.fx.boxes.shown.size(), 1);
        QCOMPARE(readFile(u.fx.home.settingsFile()), u.before);

        // Writable again: the next change is saved, with all that waited.
        u.fileMode.reset();
        u.folderMode.reset();
        control<QLineEdit>(*u.form, "Text1")->setText(QStringLiteral("12"));
        QTRY_VERIFY(readFile(u.fx.home.settingsFile()).contains("Text1=12"));
        const QByteArray now = readFile(u.fx.home.settingsFile());
        QVERIFY2(now.contains("Option2=1") && now.contains("Volume%20Level=20"), now.constData());
        QCOMPARE(storedList(ListStore::Which::Files), QStringList());
        QCOMPARE(u.fx.boxes.shown.size(), 1);
    }

    // The close box keeps its error boxes, with the real reason, at the
    // steps that store the two lists: here the list store's folder is
    // read-only, so every change of either list waits unwritten.
    void closeBoxShowsWhyTheListsWereNotSaved()
    {
        Form1Fixture fx;
        DacOverrideOff noOverride;
        const QString song = touchFile(fx.home.makeDir(QStringLiteral("m")) + QStringLiteral("/song.mp3"));
        const QString folder = QFileInfo(ListStore::defaultPath()).absolutePath();
        {
            ListStore lists;
            QVERIFY(lists.open());
            QVERIFY(lists.writeAll(ListStore::Which::Files, {song}));
        }
        QList<std::shared_ptr<ModeChange>> modes;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            modes << std::make_shared<ModeChange>(folder + QLatin1Char('/') + name, 0444);
        modes << std::make_shared<ModeChange>(folder, 0555);
        if (canCreateIn(folder))
            QSKIP("this process writes into read-only folders anyway");
        Form1 &form = fx.load();
        QCOMPARE(form.session().lists().fileList().items(), QStringList{song});
        form.session().lists().fileList().append(song);
        form.session().lists().folderList().append(QStringLiteral("/f/"));
        QTRY_COMPARE(fx.boxes.messages().size(), 1);
        QVERIFY2(fx.boxes.messages().first().startsWith(QStringLiteral("The file list and the folder list cannot be "
                                                                       "saved: ")),
                 qPrintable(fx.boxes.messages().first()));
        fx.boxes.clear();

        form.Form_QueryUnload();
        const QString where = QStringLiteral("\r\nin Quenbrook2021/08/31.Form1.Form_QueryUnload at line %1");
        QCOMPARE(fx.boxes.errors().size(), 2);
        QVERIFY2(fx.boxes.errors().at(0).contains(where.arg(116)), qPrintable(fx.boxes.errors().at(0)));
        QVERIFY2(fx.boxes.errors().at(1).contains(where.arg(126)), qPrintable(fx.boxes.errors().at(1)));
        QVERIFY2(fx.boxes.errors().at(0).contains(folder), qPrintable(fx.boxes.errors().at(0)));
        QCOMPARE(fx.processEnds, 1);
    }

    void closeFromOutsideShowsNothing()
    {
        Unwritable u;
        if (!u.writesRefused())
            QSKIP("this process writes read-only files anyway");
        QTRY_COMPARE(u.fx.boxes.messages().size(), 1);
        u.fx.boxes.clear();
        u.form->Form_QueryUnload(true);
        QVERIFY(u.fx.boxes.shown.isEmpty());
        QCOMPARE(u.fx.processEnds, 1);
    }

    // A signal while the close box's shutdown shows an error box ends the
    // process from inside that box.
    void signalDuringTheCloseBoxErrorEndsAtOnce()
    {
        Unwritable u;
        if (!u.writesRefused())
            QSKIP("this process writes read-only files anyway");
        QTRY_COMPARE(u.fx.boxes.messages().size(), 1);
        u.fx.boxes.clear();
        int endsWhileOpen = -1;
        u.fx.boxes.whileOpen = [&] {
            u.fx.boxes.whileOpen = {};
            u.form->Form_QueryUnload(true);
            endsWhileOpen = u.fx.processEnds;
        };
        u.form->Form_QueryUnload();
        QCOMPARE(endsWhileOpen, 1);
        // Only the first box was open; the outside close showed none.
        QCOMPARE(u.fx.boxes.errors().first().section(QStringLiteral("\r\n"), 0, 0), u.reason);
    }

    void listsAreSavedAtCloseWhenTheyCanBe()
    {
        Form1Fixture fx;
        const QString song = touchFile(fx.home.makeDir(QStringLiteral("m")) + QStringLiteral("/song.mp3"));
        Form1 &form = fx.load();
        form.session().lists().fileList().append(song);
        form.Form_QueryUnload(true);
        QCOMPARE(fx.processEnds, 1);
        QVERIFY(fx.boxes.shown.isEmpty());
        QCOMPARE(fx.stored(QStringLiteral("Files")), ListFormats::fileListText({song}));
    }
};

QTEST_MAIN(TestForm1Settings)
#include "test_form1_settings.moc"
