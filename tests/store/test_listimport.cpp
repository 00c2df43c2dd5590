#include "ListImport.h"
#include "ListStore.h"
#include "StoreTestHelpers.h"
#include "settings/ListFormats.h"
#include "settings/SettingsStore.h"
#include "support/DacOverrideOff.h"
#include "support/FileBytes.h"
#include "support/TestHome.h"

#include <QDir>
#include <QtTest>

namespace {

using Which = ListStore::Which;

const QString Sep = ListFormats::FileSeparator;

// The keys as an earlier version left them, beside an option.
void writeOldSettings(const QString &files, const QString &folders)
{
    SettingsStore s;
    s.save(QStringLiteral("Files"), files);
    s.save(QStringLiteral("ListView3"), folders);
    s.save(QStringLiteral("Text1"), QStringLiteral("12"));
    QVERIFY(s.sync());
}

bool fileHoldsKey(const QString &settingsFile, const QByteArray &key)
{
    return readFile(settingsFile).contains("\n" + key + "=");
}

}

class TestListImport : public QObject
{
    Q_OBJECT

private slots:
    // Entries as stored: gone files too (the restore finds those), blank
    // pieces skipped, the folder text's escapes undone.
    void importsBothListsOnce()
    {
        TestHome home;
        const QString files = QStringLiteral("/m/a.mp3") + Sep + QStringLiteral("   ") + Sep
            + QStringLiteral(" /m/gone; with blanks.mp3 ") + Sep + QStringLiteral("/m/a.mp3") + Sep;
        const QString folders = ListFormats::folderListText({QStringLiteral("/m/A;B/"), QStringLiteral("/m/C\\")});
        writeOldSettings(files, folders);
        {
            SettingsStore settings;
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(store.isNew());
            QVERIFY(importLists(settings, store));
            QVERIFY(!store.isNew());
            QVERIFY(!store.hasUnwritten(Which::Files));
            QVERIFY(!store.hasUnwritten(Which::Folders));
            QVERIFY(!settings.contains(QStringLiteral("Files")));
        }
        const QStringList expectedFiles{QStringLiteral("/m/a.mp3"), QStringLiteral(" /m/gone; with blanks.mp3 "),
                                        QStringLiteral("/m/a.mp3")};
        const QStringList expectedFolders{QStringLiteral("/m/A;B/"), QStringLiteral("/m/C\\")};
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), expectedFiles);
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), expectedFolders);
        // The keys are gone from the file itself, the other settings stay.
        QVERIFY(!fileHoldsKey(home.settingsFile(), "Files"));
        QVERIFY(!fileHoldsKey(home.settingsFile(), "ListView3"));
        QCOMPARE(SettingsStore().get(QStringLiteral("Text1")), QStringLiteral("12"));

        // The next start imports nothing again.
        {
            SettingsStore settings;
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(!store.isNew());
            QVERIFY(importLists(settings, store));
        }
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), expectedFiles);
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), expectedFolders);
    }

    // An import that cannot be written keeps the keys, and the lists wait in
    // memory, shown as they were; the first write that works takes them, and
    // the keys go at the next start.
    void failedImportKeepsTheKeys()
    {
        TestHome home;
        DacOverrideOff noOverride;
        writeOldSettings(QStringLiteral("/m/a.mp3") + Sep, QStringLiteral("/m/f/;"));
        const QByteArray settingsBefore = readFile(home.settingsFile());
        QVERIFY(QDir().mkpath(home.dataHome()));
        auto readOnly = std::make_unique<ModeChange>(home.dataHome(), 0555);
        if (canCreateIn(home.dataHome()))
            QSKIP("this process writes into read-only folders anyway");
        {
            SettingsStore settings;
            ListStore store;
            QVERIFY(!store.open());
            QVERIFY(!importLists(settings, store));
            QVERIFY(settings.contains(QStringLiteral("Files")));
            QCOMPARE(readFile(home.settingsFile()), settingsBefore);
            const QVector<ListStore::Entry> waiting = store.entries(Which::Files);
            QCOMPARE(pathsOf(waiting), QStringList{QStringLiteral("/m/a.mp3")});
            QCOMPARE(idsOf(waiting), QVector<qint64>{0});
            QCOMPARE(pathsOf(store.entries(Which::Folders)), QStringList{QStringLiteral("/m/f/")});
            QVERIFY(store.hasUnwritten(Which::Files));
            QVERIFY(store.hasUnwritten(Which::Folders));
        }
        QCOMPARE(readFile(home.settingsFile()), settingsBefore);

        // The next start imports; here its first try fails half way (only
        // the file list gets written by the shutdown), and the start after
        // brings the folder list in and drops the keys.
        readOnly.reset();
        {
            SettingsStore settings;
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(store.writeAll(Which::Files, {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/added.mp3")}));
        }
        {
            SettingsStore settings;
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(store.keeps(Which::Files));
            QVERIFY(!store.keeps(Which::Folders));
            QVERIFY(importLists(settings, store));
        }
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files),
                 (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/added.mp3")}));
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), QStringList{QStringLiteral("/m/f/")});
        QVERIFY(!fileHoldsKey(home.settingsFile(), "Files"));
        QVERIFY(!fileHoldsKey(home.settingsFile(), "ListView3"));
    }

    // Nothing to import: the lists are kept (empty) and no settings file is
    // made for it.
    void nothingToImport()
    {
        TestHome home;
        SettingsStore settings;
        ListStore store;
        QVERIFY(store.open());
        QVERIFY(importLists(settings, store));
        QVERIFY(!store.isNew());
        QVERIFY(!store.hasUnwritten(Which::Files));
        QVERIFY(!QFileInfo::exists(home.settingsFile()));
    }

    // Two copies started at once on old settings: the lists come in once.
    void twoCopiesImportOnce()
    {
        TestHome home;
        writeOldSettings(QStringLiteral("/m/a.mp3") + Sep + QStringLiteral("/m/b.mp3") + Sep, QStringLiteral("/m/f/;"));
        SettingsStore settings;
        ListStore one;
        ListStore two;
        QVERIFY(one.open());
        QVERIFY(two.open());
        QVERIFY(one.isNew());
        QVERIFY(two.isNew());
        QVERIFY(importLists(settings, one));
        // The second still read the keys before the first removed them.
        QVERIFY(two.importLists({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}, {QStringLiteral("/m/f/")}));
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files),
                 (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), QStringList{QStringLiteral("/m/f/")});
    }
};

QTEST_GUILESS_MAIN(TestListImport)
#include "test_listimport.moc"
