/*
 * Checks that the file SettingsStore writes is byte for byte what QSettings writes for the same
 * values, and that it reads back whatever QSettings reads. Most tests set the same values once
 * through QSettings into a reference file and once through the store. They then compare the raw
 * bytes, and the maps that asQSettingsReads builds from them. Further tests cover foreign groups
 * kept through rewrites, hand-written forms, merging a change made on disk, and stores of one file
 * sharing their values. Each test runs in its own TestHome.
 */
#include "settings/SettingsStore.h"
#include "support/FileBytes.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

// The store writes the settings file itself; QSettings (older versions of the
// program, other programs) must read it as if it had written it.

namespace {

using Values = QList<QPair<QString, QString>>;

// Every key and value as QSettings reads the file, lists joined the way the
// store joins them. A fresh path each time keeps QSettings' per-process
// cache out of the comparison.
QMap<QString, QString> asQSettingsReads(const QByteArray &bytes, const QString &folder)
{
    // Shared by every call in the process, so each parse uses a new look-N.ini path.
    static int n = 0;
    const QString path = folder + QStringLiteral("/look-%1.ini").arg(++n);
    writeFile(path, bytes);
    QMap<QString, QString> all;
    QSettings s(path, QSettings::IniFormat);
    for (const QString &key : s.allKeys()) {
        // As the program reads it: no value for an invalid one, a list
        // joined.
        const QVariant v = s.value(key);
        if (!v.isValid())
            continue;
        all.insert(key,
                   v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString());
    }
    return all;
}

// Full key as QSettings lists it: the store's group, a slash, then the key.
QString g(const QString &key)
{
    return QLatin1String(SettingsStore::Group) + QLatin1Char('/') + key;
}

// Builds a one-code-unit string, for surrogate halves that a string literal cannot hold on their
// own.
QString lone(char16_t unit)
{
    return QString(QChar(unit));
}

}

// Each test writes through both QSettings and the store and compares the results byte for byte or
// key for key.
class TestSettingsIni : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatQSettingsWrites_data()
    {
        QTest::addColumn<Values>("values");
        // False where QSettings itself does not read back what it wrote, so only the bytes are
        // compared.
        QTest::addColumn<bool>("roundTrips");
        // A one-character string holding NUL, built from a QChar so the character is not taken as
        // the end of a literal.
        const QString nul(QChar(u'\0'));
        QTest::newRow("plain file list") << Values{{QStringLiteral("Files"),
                                                    QStringLiteral(
                                                        "/home/a/Music/x.mp3||MySeparator12||/b.mp3||MySeparator12||")}}
                                         << true;
        QTest::newRow("empty") << Values{{QStringLiteral("Files"), QString()}} << true;
        QTest::newRow("backslash and quotes")
            << Values{{QStringLiteral("ListView3"), QStringLiteral("C:\\dir\\;\"q\" 'a' \\")}} << true;
        QTest::newRow("blanks at the ends") << Values{{QStringLiteral("A"), QStringLiteral(" a ")},
                                                      {QStringLiteral("B"), QStringLiteral("a ")},
                                                      {QStringLiteral("C"), QStringLiteral(" ")},
                                                      {QStringLiteral("D"), QStringLiteral("\ta\t")}}
                                            << true;
        QTest::newRow("separators") << Values{{QStringLiteral("A"), QStringLiteral("a;b")},
                                              {QStringLiteral("B"), QStringLiteral("a,b")},
                                              {QStringLiteral("C"), QStringLiteral("a=b")},
                                              {QStringLiteral("D"), QStringLiteral("#a [x] ;y")},
                                              {QStringLiteral("E"), QStringLiteral(";")}}
                                    << true;
        QTest::newRow("control characters")
            << Values{{QStringLiteral("A"), QStringLiteral("\a\b\f\n\r\t\v|\x01|\x1f|\x7f|")},
                      {QStringLiteral("B"), nul + QStringLiteral("12ab") + nul},
                      {QStringLiteral("C"), QStringLiteral("\x01") + QStringLiteral("Fg\x02") + QStringLiteral("0")}}
            << true;
        QTest::newRow("lines and sections in a value")
            << Values{{QStringLiteral("A"), QStringLiteral("x\n[Other]\ny=2\r\n")},
                      {QStringLiteral("B"), QStringLiteral("[Tessaloop]")}}
            << true;
        // A leading @ is how typed values appear, as in the typed value row further down, so plain
        // strings starting with @ must be written so they are not read as one.
        QTest::newRow("at signs") << Values{{QStringLiteral("A"), QStringLiteral("@x")},
                                            {QStringLiteral("B"), QStringLiteral("@@x")},
                                            {QStringLiteral("C"), QStringLiteral("@ByteArray(x)")},
                                            {QStringLiteral("D"), QStringLiteral("@Invalid()")},
                                            {QStringLiteral("E"), QStringLiteral("@")},
                                            {QStringLiteral("F"), QStringLiteral("a@")}}
                                  << true;
        QTest::newRow("non-ASCII") << Values{{QStringLiteral("Files"),
                                              QStringLiteral("/m/Ünïcødé ☃ 日本 é\u00a0ÿ\u0100.mp3")},
                                             {QStringLiteral("Emoji"), QStringLiteral("🎵 a🎵b 🎵")}}
                                   << true;
        // Keys with a space, non-ASCII letters, a percent sign and a lower-case general, all of
        // which QSettings may escape or place specially.
        QTest::newRow("keys") << Values{{QStringLiteral("Volume Level"), QStringLiteral("50")},
                                        {QStringLiteral("Ключ"), QStringLiteral("1")},
                                        {QStringLiteral("a%b.c_d-e"), QStringLiteral("2")},
                                        {QStringLiteral("general"), QStringLiteral("3")}}
                              << true;
        // QSettings itself loses these; the bytes still match its own.
        QTest::newRow("unpaired surrogates")
            << Values{{QStringLiteral("A"), lone(0xD800) + QStringLiteral("a")},
                      {QStringLiteral("B"), QStringLiteral("a") + lone(0xDC00) + QStringLiteral("\n")},
                      {QStringLiteral("C"), QStringLiteral("a") + lone(0xD83C)},
                      {QStringLiteral("D"), lone(0xD83C) + QStringLiteral("\n") + lone(0xDFB5)}}
            << false;
    }
    void writesWhatQSettingsWrites()
    {
        QFETCH(Values, values);
        QFETCH(bool, roundTrips);
        TestHome home;
        const QString reference = home.path() + QStringLiteral("/reference.ini");
        {
            QSettings qt(reference, QSettings::IniFormat);
            for (const auto &kv : values)
                qt.setValue(g(kv.first), kv.second);
        }
        {
            // The store also lives in a scope of its own, so the settings file is complete before
            // it is read.
            SettingsStore store;
            for (const auto &kv : values)
                store.save(kv.first, kv.second);
            QVERIFY(store.sync());
        }
        const QByteArray ours = readFile(home.settingsFile());
        // The raw bytes must match the reference exactly, down to quoting, escapes and key order.
        QCOMPARE(ours, readFile(reference));
        if (!roundTrips)
            return;
        const QMap<QString, QString> read = asQSettingsReads(ours, home.path());
        // Equal sizes show the file holds no keys beyond the ones set.
        QCOMPARE(read.size(), values.size());
        for (const auto &kv : values)
            QCOMPARE(read.value(g(kv.first), QStringLiteral("<absent>")), kv.second);
        // And the store reads its own file back exactly.
        SettingsStore again;
        for (const auto &kv : values)
            QCOMPARE(again.get(kv.first, QStringLiteral("<absent>")), kv.second);
    }

    // What QSettings writes when it changes a file it wrote before.
    void rewritesAnExistingFileAsQSettingsDoes()
    {
        TestHome home;
        // Both files start from the same bytes; QSettings then adds Volume Level and LastFolder
        // and changes Files to a value with a comma in it.
        const QByteArray start("[Tessaloop]\nText1=5\nFiles=a||MySeparator12||\nOption1=1\n");
        const QString reference = home.path() + QStringLiteral("/reference.ini");
        writeFile(reference, start);
        writeFile(home.settingsFile(), start);
        {
            QSettings qt(reference, QSettings::IniFormat);
            qt.setValue(g(QStringLiteral("Volume Level")), QStringLiteral("40"));
            qt.setValue(g(QStringLiteral("Files")), QStringLiteral("b, c"));
            qt.setValue(g(QStringLiteral("LastFolder")), QStringLiteral("/x"));
        }
        SettingsStore store;
        store.save(QStringLiteral("Volume Level"), QStringLiteral("40"));
        store.save(QStringLiteral("Files"), QStringLiteral("b, c"));
        store.save(QStringLiteral("LastFolder"), QStringLiteral("/x"));
        QVERIFY(store.sync());
        // The store must rewrite the existing file to the same bytes, including where the new keys
        // land.
        QCOMPARE(readFile(home.settingsFile()), readFile(reference));
    }

    void otherGroupsAreKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no section of ours yet")
            << QByteArray("[General]\ntop=1\n\n[Other]\n; a comment\nkey=\"a, b\"\nlist=a, b\n");
        QTest::newRow("ours first") << QByteArray("[Tessaloop]\nText1=5\n\n[Other]\nkey=v\n");
        QTest::newRow("ours in the middle")
            << QByteArray("top=1\n[A]\nx=1\n\n[Tessaloop]\nText1=5\nFiles=\n\n[Z]\nz=\\x41\\n\n");
        // Carriage-return line ends in the foreign section only.
        QTest::newRow("ours last") << QByteArray("[A]\r\nx=1\r\n\r\n[Tessaloop]\nText1=5\n");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[A]\nx=1\n\n[Tessaloop]\nText1=5\n");
        // The quoted value of x spans two lines and holds a line that looks like the store's
        // section header.
        QTest::newRow("a quoted value over two lines before ours")
            << QByteArray("[A]\nx=\"one\n[Tessaloop]\ntwo\"\n[Tessaloop]\nText1=5\n");
        QTest::newRow("no blank line between sections") << QByteArray("[A]\nx=1\n[Tessaloop]\nText1=5\n[B]\ny=2\n");
        // No trailing newline after the last value.
        QTest::newRow("file without a last line end") << QByteArray("[A]\nx=1");
        QTest::newRow("a subgroup of ours")
            << QByteArray("[Tessaloop]\nText1=5\nSub\\x=1\n\n[Tessaloop%2FDeep]\ny=2\n");
    }
    void otherGroupsAreKept()
    {
        QFETCH(QByteArray, file);
        TestHome home;
        writeFile(home.settingsFile(), file);
        QMap<QString, QString> expected = asQSettingsReads(file, home.path());
        {
            SettingsStore store;
            store.save(QStringLiteral("Text1"), QStringLiteral("7"));
            store.save(QStringLiteral("Files"), QStringLiteral("/a b/c.mp3||MySeparator12||"));
            // Two syncs: the second rewrites a file the store has just written itself.
            QVERIFY(store.sync());
            store.save(QStringLiteral("Text1"), QStringLiteral("8"));
            QVERIFY(store.sync());
        }
        expected.insert(g(QStringLiteral("Text1")), QStringLiteral("8"));
        expected.insert(g(QStringLiteral("Files")), QStringLiteral("/a b/c.mp3||MySeparator12||"));
        const QByteArray after = readFile(home.settingsFile());
        QCOMPARE(asQSettingsReads(after, home.path()), expected);
        // Sections that are not ours stay byte for byte where QSettings
        // did not need to rewrite them.
        const qsizetype ours = file.indexOf("\n[Tessaloop]\n");
        if (ours >= 0 && !file.contains("\"one"))
            QVERIFY2(after.startsWith(file.first(ours + 1)), after.constData());
    }

    // Forms the store does not write itself are read as QSettings reads them,
    // and the next write keeps every other key.
    void handWrittenFormsReadAsQSettingsReadsThem_data()
    {
        // Each row is a form the store would not write, from trimmed blanks and other escapes to a
        // repeated section and a key outside any section.
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("unquoted list") << QByteArray("[Tessaloop]\nText1=a, b ,c\n");
        QTest::newRow("comment and blanks") << QByteArray("[Tessaloop]\n; note\n  Text1 =  12  \nFiles=x\n");
        QTest::newRow("other escapes") << QByteArray("[Tessaloop]\nText1=\\101\\?\\'\\x4a\\q\n");
        QTest::newRow("continued line") << QByteArray("[Tessaloop]\nText1=a\\\nb\n");
        QTest::newRow("quotes in the middle") << QByteArray("[Tessaloop]\nText1=a\"b;c\"d\n");
        QTest::newRow("escaped key") << QByteArray("[Tessaloop]\n%54ext1=5\nVolume%20level=3\n");
        QTest::newRow("typed value") << QByteArray("[Tessaloop]\nText1=@Invalid()\nFiles=@Size(1 2)\n");
        QTest::newRow("section twice") << QByteArray("[Tessaloop]\nText1=1\n[A]\nx=1\n[Tessaloop]\nText1=2\nFiles=f\n");
        QTest::newRow("section in another spelling") << QByteArray("[Tessaloop]\nText1=1\n[%54essaloop]\nFiles=f\n");
        QTest::newRow("our key at the top") << QByteArray("Tessaloop\\Text1=9\n[Tessaloop]\nFiles=f\n");
        QTest::newRow("other case is another group") << QByteArray("[tessaloop]\nText1=9\n[Tessaloop]\nFiles=f\n");
        QTest::newRow("carriage returns") << QByteArray("[Tessaloop]\r\nText1=5\r\nFiles=f\r\n");
    }
    void handWrittenFormsReadAsQSettingsReadsThem()
    {
        QFETCH(QByteArray, file);
        TestHome home;
        writeFile(home.settingsFile(), file);
        QMap<QString, QString> expected = asQSettingsReads(file, home.path());
        {
            SettingsStore store;
            QVERIFY(store.backupPath().isEmpty());
            // Volume level with a lower-case l is the key spelled Volume%20level in the escaped
            // key row, absent elsewhere.
            for (const QString &key :
                 {QStringLiteral("Text1"), QStringLiteral("Files"), QStringLiteral("Volume level")}) {
                const QString want = expected.value(g(key), QStringLiteral("<absent>"));
                QCOMPARE(store.get(key, QStringLiteral("<absent>")), want);
            }
            // The first sync turns the hand-written file into the store's own form; the second
            // then starts from that.
            store.save(QStringLiteral("Option1"), QStringLiteral("1"));
            QVERIFY(store.sync());
            // Now in the plain form: the next write is the store's own.
            store.save(QStringLiteral("Option2"), QStringLiteral("0"));
            QVERIFY(store.sync());
        }
        expected.insert(g(QStringLiteral("Option1")), QStringLiteral("1"));
        expected.insert(g(QStringLiteral("Option2")), QStringLiteral("0"));
        // Every key QSettings read in the original file survives both writes, with the two new
        // options added.
        QCOMPARE(asQSettingsReads(readFile(home.settingsFile()), home.path()), expected);
    }

    // Another program changed the file since it was read: its keys stay,
    // what this store saved wins, as when QSettings merges.
    void changeOnDiskIsMerged()
    {
        TestHome home;
        writeFile(home.settingsFile(), "[Tessaloop]\nText1=5\nOption1=1\n");
        SettingsStore store;
        // Text1 is saved before the outside write, so the store's 6 must beat the 9 that then
        // appears on disk.
        store.save(QStringLiteral("Text1"), QStringLiteral("6"));
        writeFile(home.settingsFile(), "[Other]\nk=v\n\n[Tessaloop]\nText1=9\nOption1=0\nLastFolder=/m\n");
        QVERIFY(store.sync());
        const QMap<QString, QString> read = asQSettingsReads(readFile(home.settingsFile()), home.path());
        const QMap<QString, QString> expected{{QStringLiteral("Other/k"), QStringLiteral("v")},
                                              {g(QStringLiteral("Text1")), QStringLiteral("6")},
                                              {g(QStringLiteral("Option1")), QStringLiteral("0")},
                                              {g(QStringLiteral("LastFolder")), QStringLiteral("/m")}};
        QCOMPARE(read, expected);
        // Option1 was only read, never saved, so the store now gives the 0 from disk rather than
        // the 1 it read when opened.
        QCOMPARE(store.get(QStringLiteral("Option1")), QStringLiteral("0"));
    }

    // Stores of one file share its values, and the last one writes what
    // was saved but not yet written.
    void storesOfOneFileShareTheirValues()
    {
        TestHome home;
        {
            SettingsStore first;
            first.save(QStringLiteral("Text1"), QStringLiteral("3"));
            QCOMPARE(SettingsStore().get(QStringLiteral("Text1")), QStringLiteral("3"));
            // The temporary store has already been destroyed, and no file exists yet: readFile
            // gives "<absent>" for a missing path.
            QCOMPARE(readFile(home.settingsFile()), QByteArray("<absent>"));
        }
        // The file appears only when the last store of it goes, holding just the saved value.
        QCOMPARE(readFile(home.settingsFile()), QByteArray("[Tessaloop]\nText1=3\n"));
    }
};

// Runs the tests with a QCoreApplication and no further setup.
QTEST_GUILESS_MAIN(TestSettingsIni)
#include "test_settings_ini.moc"
