/*
 * Tests the settings store, the text formats of the file and folder lists, and the number
 * conversions. Each store test makes a fresh TestHome, writes through one SettingsStore, syncs it
 * and reads back through a second store, so only what reached the file counts. The file list joins
 * paths with a separator after each one, and the folder list ends each folder with a semicolon and
 * escapes it inside names. The conversions give a number or throw TrapError; the strict and
 * lenient readings differ in what text they accept.
 */
#include "settings/ListFormats.h"
#include "settings/NumberConversion.h"
#include "settings/SettingsStore.h"
#include "support/FileBytes.h"
#include "support/TestHome.h"
#include "trap/TrapError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void storeLivesInXdgConfigHome()
    {
        // defaultPath is compared while this home exists; the store writes the file only on sync,
        // and the file is then read as raw bytes.
        TestHome home;
        QCOMPARE(SettingsStore::defaultPath(), home.settingsFile());
        SettingsStore store;
        store.save(QStringLiteral("Text1"), QStringLiteral("12"));
        QVERIFY(store.sync());
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray ini = f.readAll();
        // The group header and a plain key=value line show that a simple number is stored as it
        // stands.
        QVERIFY2(ini.contains("[Tessaloop]"), ini.constData());
        QVERIFY2(ini.contains("Text1=12"), ini.constData());
    }

    void valuesRoundTripExactly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row is a text an ini file could bend: trimmed blanks, commas read as a list, quotes
        // and backslashes read as escapes, a leading @, newlines and bracketed lines that look
        // like new keys or sections, control characters, NUL and non-BMP characters. The last rows
        // put a blank, Cyrillic, punctuation and the word "general" in the key.
        QTest::newRow("empty") << QStringLiteral("Key") << QString();
        QTest::newRow("blanks around") << QStringLiteral("Key") << QStringLiteral("  padded  ");
        QTest::newRow("only blanks") << QStringLiteral("Key") << QStringLiteral("   ");
        QTest::newRow("comma") << QStringLiteral("Key") << QStringLiteral("a,b, c");
        QTest::newRow("semicolons") << QStringLiteral("Key") << QStringLiteral("/m/a/;/m/b/;");
        QTest::newRow("quotes") << QStringLiteral("Key") << QStringLiteral("say \"hi\" 'there'");
        QTest::newRow("backslashes") << QStringLiteral("Key") << QStringLiteral("a\\b\\\\c\\");
        QTest::newRow("non-ascii") << QStringLiteral("Key") << QStringLiteral("/música/Ørsted – 東京.mp3");
        QTest::newRow("equals and hash") << QStringLiteral("Key") << QStringLiteral("a=b #c ;d");
        QTest::newRow("at sign first") << QStringLiteral("Key") << QStringLiteral("@Variant(x)");
        QTest::newRow("file list") << QStringLiteral("Key")
                                   << QStringLiteral("/a b/c.mp3||MySeparator12||/d,e.mp3||MySeparator12||");
        QTest::newRow("newline") << QStringLiteral("Key") << QStringLiteral("line1\nline2");
        QTest::newRow("brackets") << QStringLiteral("Key") << QStringLiteral("[Tessaloop]");
        QTest::newRow("lines and a section in a value")
            << QStringLiteral("Key") << QStringLiteral("x\n[Other]\ny=2\r\n");
        QTest::newRow("control characters")
            << QStringLiteral("Key") << QStringLiteral("\a\b\f\n\r\t\v|\x01|\x1f|\x7f|");
        QTest::newRow("NUL") << QStringLiteral("Key")
                             << QString(QChar(u'\0')) + QStringLiteral("12ab") + QString(QChar(u'\0'));
        QTest::newRow("at signs") << QStringLiteral("Key") << QStringLiteral("@@x");
        QTest::newRow("lone at sign") << QStringLiteral("Key") << QStringLiteral("@");
        QTest::newRow("non-BMP") << QStringLiteral("Key") << QStringLiteral("🎵 a🎵b 🎵");
        QTest::newRow("key with a blank") << QStringLiteral("Volume Level") << QStringLiteral("v");
        QTest::newRow("Cyrillic key") << QStringLiteral("Ключ") << QStringLiteral("v");
        QTest::newRow("key with punctuation") << QStringLiteral("a%b.c_d-e") << QStringLiteral("v");
        QTest::newRow("key named as the top group") << QStringLiteral("general") << QStringLiteral("v");
    }
    void valuesRoundTripExactly()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        TestHome home;
        {
            // The scope closes the first store before reread opens, so reread sees only what sync
            // wrote.
            SettingsStore store;
            store.save(key, value);
            QVERIFY(store.sync());
        }
        SettingsStore reread;
        QCOMPARE(reread.get(key, QStringLiteral("default")), value);
    }

    // The window saves its options as it restores them at every start; a value
    // the file holds already must not rewrite it (a rename gives a new inode).
    void savingAHeldValueLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("rewritten");
        // Text1 already holds 12, so saving 12 must not rewrite the file while 13 must. Files is
        // absent, so even an empty value is a change.
        QTest::newRow("same value") << QStringLiteral("Text1") << QStringLiteral("12") << false;
        QTest::newRow("other value") << QStringLiteral("Text1") << QStringLiteral("13") << true;
        QTest::newRow("new key, empty value") << QStringLiteral("Files") << QString() << true;
    }
    void savingAHeldValueLeavesTheFileAlone()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, rewritten);
        TestHome home;
        {
            SettingsStore store;
            store.save(QStringLiteral("Text1"), QStringLiteral("12"));
            QVERIFY(store.sync());
        }
        // stat gives the inode, or 0 when it fails, so the later inode != 0 check also proves the
        // file exists.
        const auto inodeOf = [&] {
            struct stat st
            {
            };
            return ::stat(QFile::encodeName(home.settingsFile()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t inode = inodeOf();
        QVERIFY(inode != 0);
        {
            SettingsStore store;
            store.save(key, value);
            QVERIFY(store.sync());
            // The store gives the saved value at once, without being reopened.
            QCOMPARE(store.get(key, QStringLiteral("default")), value);
        }
        // Replacing the file gives it a new inode, so an inode change means exactly that the file
        // was rewritten.
        QCOMPARE(inodeOf() != inode, rewritten);
        SettingsStore reread;
        QCOMPARE(reread.get(key, QStringLiteral("default")), value);
    }

    // What an import leaves behind: the keys gone from the file, the others
    // kept.
    void removedKeyIsGoneFromTheFile()
    {
        TestHome home;
        {
            SettingsStore store;
            store.save(QStringLiteral("Files"), QStringLiteral("/m/a.mp3||MySeparator12||"));
            store.save(QStringLiteral("Text1"), QStringLiteral("12"));
            QVERIFY(store.sync());
        }
        int changes = 0;
        {
            SettingsStore store;
            // The handler counts changes. Removing Files is one; removing ListView3, which was
            // never stored, must not count, so changes ends at 1.
            store.setSavedHandler([&] { ++changes; });
            QVERIFY(store.contains(QStringLiteral("Files")));
            store.remove(QStringLiteral("Files"));
            store.remove(QStringLiteral("ListView3")); // never there: no change
            QVERIFY(!store.contains(QStringLiteral("Files")));
            QVERIFY(store.sync());
        }
        QCOMPARE(changes, 1);
        // The key is gone from the raw bytes, not only from the store's view of them.
        QVERIFY(!readFile(home.settingsFile()).contains("Files"));
        SettingsStore reread;
        QVERIFY(!reread.contains(QStringLiteral("Files")));
        QCOMPARE(reread.get(QStringLiteral("Text1")), QStringLiteral("12"));
    }

    void absentKeyGivesDefault()
    {
        TestHome home;
        SettingsStore store;
        QCOMPARE(store.get(QStringLiteral("Volume Level"), QStringLiteral("50")), QStringLiteral("50"));
        // An absent key asked without a default gives an empty string.
        QCOMPARE(store.get(QStringLiteral("Files")), QString());
    }

    void unreadableFileIsKeptAside()
    {
        TestHome home;
        QDir().mkpath(home.configHome());
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The unclosed "[Broken section" line makes the file unparsable.
        const QByteArray garbage("[Tessaloop]\nFiles=/a.mp3\n[Broken section\nText1=5\n");
        f.write(garbage);
        f.close();

        SettingsStore store;
        // backupPath names the copy the store set aside, and must be non-empty here; the copy must
        // hold the exact bytes.
        QVERIFY2(!store.backupPath().isEmpty(), "an unparsable file must be kept aside");
        QFile backup(store.backupPath());
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), garbage);
        // Nothing is read from the broken file, so Files falls back to the default even though it
        // appeared before the bad line.
        QCOMPARE(store.get(QStringLiteral("Files"), QStringLiteral("none")), QStringLiteral("none"));
        store.save(QStringLiteral("Text1"), QStringLiteral("10"));
        QVERIFY(store.sync());
        // Saving and syncing afterwards must leave the backup in place.
        QVERIFY(QFile::exists(store.backupPath()));
    }

    void fileListText_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QStringList() << QString();
        // Each path is followed by the separator, the last one included; an empty list gives an
        // empty text.
        QTest::newRow("one") << QStringList{QStringLiteral("/m/a.mp3")} << QStringLiteral("/m/a.mp3||MySeparator12||");
        QTest::newRow("two") << QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}
                             << QStringLiteral("/m/a.mp3||MySeparator12||/m/b.mp3||MySeparator12||");
    }
    void fileListText()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, text);
        QCOMPARE(ListFormats::fileListText(paths), text);
    }

    void restoreFileList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("/m/a.mp3"), b = QStringLiteral("/m/b.mp3");
        const QString sep = ListFormats::FileSeparator;
        // restoreFileList splits on the separator and keeps each piece the predicate says is
        // present. With a and b listed and only a present, the result is {a}. Blank pieces are
        // skipped without being asked, blanks around a path stay, and duplicates stay.
        QTest::newRow("empty text") << QString() << QStringList{a} << QStringList();
        QTest::newRow("one with separator") << a + sep << QStringList{a} << QStringList{a};
        QTest::newRow("one without separator") << a << QStringList{a} << QStringList{a};
        QTest::newRow("missing file dropped") << a + sep + b + sep << QStringList{a} << QStringList{a};
        QTest::newRow("blank piece skipped")
            << a + sep + QStringLiteral("   ") + sep + b + sep << QStringList{a, b} << QStringList{a, b};
        QTest::newRow("blanks kept around a path")
            << QStringLiteral("  /m/a.mp3 ") + sep << QStringList{QStringLiteral("  /m/a.mp3 ")}
            << QStringList{QStringLiteral("  /m/a.mp3 ")};
        QTest::newRow("duplicates kept") << a + sep + a + sep << QStringList{a} << QStringList{a, a};
    }
    void restoreFileList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, present);
        QFETCH(QStringList, expected);
        QStringList asked;
        const QStringList got = ListFormats::restoreFileList(text, [&](const QString &p) {
            asked.append(p);
            return present.contains(p);
        });
        QCOMPARE(got, expected);
        // Every piece the predicate was asked about must have held more than blanks.
        for (const QString &p : asked)
            QVERIFY2(!p.trimmed().isEmpty(), "blank pieces must not be tested");
    }

    void folderListRoundTrip_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QStringList() << QString();
        // Each folder ends with ';'. Inside a name, ';' becomes "\;" and '\' becomes "\\", so
        // "/m/a\;/" is written as "/m/a\\\;/;": the backslash doubled, the semicolon escaped, then
        // the closing ';'.
        QTest::newRow("plain") << QStringList{QStringLiteral("/m/A/"), QStringLiteral("/m/B/")}
                               << QStringLiteral("/m/A/;/m/B/;");
        QTest::newRow("semicolon in name")
            << QStringList{QStringLiteral("/m/a;b/"), QStringLiteral("/m/c/")} << QStringLiteral("/m/a\\;b/;/m/c/;");
        QTest::newRow("backslash in name") << QStringList{QStringLiteral("/m/a\\b/")} << QStringLiteral("/m/a\\\\b/;");
        QTest::newRow("backslash before semicolon")
            << QStringList{QStringLiteral("/m/a\\;/")} << QStringLiteral("/m/a\\\\\\;/;");
        QTest::newRow("duplicates") << QStringList{QStringLiteral("/m/A/"), QStringLiteral("/m/A/")}
                                    << QStringLiteral("/m/A/;/m/A/;");
    }
    void folderListRoundTrip()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, text);
        QCOMPARE(ListFormats::folderListText(folders), text);
        QCOMPARE(ListFormats::restoreFolderList(text), folders);
    }

    void restoreFolderListSkipsBlankPieces()
    {
        // Empty and blank-only pieces are dropped, while blanks around a folder name stay.
        QCOMPARE(ListFormats::restoreFolderList(QStringLiteral("/m/A/;;  ;/m/B/;")),
                 (QStringList{QStringLiteral("/m/A/"), QStringLiteral("/m/B/")}));
        QCOMPARE(ListFormats::restoreFolderList(QStringLiteral(" /m/A/ ;")), QStringList{QStringLiteral(" /m/A/ ")});
        // A backslash before any other character is an ordinary character.
        QCOMPARE(ListFormats::restoreFolderList(QStringLiteral("/m/x\\y/;")), QStringList{QStringLiteral("/m/x\\y/")});
    }

    void strictNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // The whole text must be one number, with blanks allowed only around it; fractions and
        // negatives pass, while an empty text, a word or trailing text throw TrapError.
        QTest::newRow("1") << QStringLiteral("1") << true << 1.0;
        QTest::newRow("0") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("blanks") << QStringLiteral(" 1 ") << true << 1.0;
        QTest::newRow("fraction") << QStringLiteral("1.0") << true << 1.0;
        QTest::newRow("negative") << QStringLiteral("-2.5") << true << -2.5;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("word") << QStringLiteral("yes") << false << 0.0;
        QTest::newRow("trailing text") << QStringLiteral("1x") << false << 0.0;
    }
    void strictNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        if (ok) {
            QCOMPARE(NumberConversion::strictNumber(text), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(TrapError, NumberConversion::strictNumber(text));
        }
    }

    void lenientNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Blanks inside are dropped ("7 3" gives 73) and reading stops at the first other
        // character ("42abc" gives 42); a text with no leading number gives 0.
        QTest::newRow("73") << QStringLiteral("73") << 73.0;
        QTest::newRow("blanks inside") << QStringLiteral(" 7 3 ") << 73.0;
        QTest::newRow("trailing text") << QStringLiteral("42abc") << 42.0;
        QTest::newRow("fraction") << QStringLiteral("50.5") << 50.5;
        QTest::newRow("not a number") << QStringLiteral("abc") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("negative") << QStringLiteral("-5") << -5.0;
    }
    void lenientNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(NumberConversion::lenientNumber(text), value);
    }

    void toInt16_data()
    {
        QTest::addColumn<QString>("text");
        // INT_MIN lies outside the 16-bit range, so it cannot be a result and marks the rows that
        // must throw.
        QTest::addColumn<int>("expected"); // INT_MIN for an error
        QTest::newRow("10") << QStringLiteral("10") << 10;
        // Halves go to the even neighbour: 7.5 gives 8, 6.5 gives 6 and -0.5 gives 0.
        QTest::newRow("7.5 to 8") << QStringLiteral("7.5") << 8;
        QTest::newRow("6.5 to 6") << QStringLiteral("6.5") << 6;
        QTest::newRow("-0.5 to 0") << QStringLiteral("-0.5") << 0;
        QTest::newRow("32767") << QStringLiteral("32767") << 32767;
        QTest::newRow("-32768") << QStringLiteral("-32768") << -32768;
        // 32767 and -32768 are the ends of the range; 32768, one past the top, must throw rather
        // than wrap.
        QTest::newRow("32768") << QStringLiteral("32768") << INT_MIN;
        QTest::newRow("empty") << QString() << INT_MIN;
        QTest::newRow("abc") << QStringLiteral("abc") << INT_MIN;
    }
    void toInt16()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected == INT_MIN)
            QVERIFY_THROWS_EXCEPTION(TrapError, NumberConversion::toInt16(text));
        else
            QCOMPARE(int(NumberConversion::toInt16(text)), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
