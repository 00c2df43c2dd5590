/*
 * Tests for the record of sample files. ScrambleText shifts each UTF-8 byte of a text by a
 * repeating key into a character from 1 to 255, and UnscrambleText shifts it back.
 * RecordSampleFiles stores the scrambled, '|'-joined full paths of the files directly inside a
 * program's Samples folder under the "Snapshot" setting. LoadSampleFiles reads that record back
 * into a PathListModel, adding files that still exist and are not listed yet, and asks through the
 * message boxes whether to open the folder. The checks read settings through a fresh
 * SettingsStore, so they see what was written, not what one instance holds in memory.
 */
#include "PathListModel.h"
#include "SampleFiles.h"
#include "settings/SettingsStore.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The same key the program uses, so the stored values match real ones.
const QString Key = QLatin1String(SampleFiles::ScrambleKey);

// One QChar per number, for writing scrambled results whose characters are raw byte values.
QString codes(std::initializer_list<int> list)
{
    QString s;
    for (int c : list)
        s.append(QChar(c));
    return s;
}

// What the settings file holds under "Snapshot", unscrambled, read afresh.
QString storedRecord()
{
    SettingsStore fresh;
    return UnscrambleText(fresh.get(QStringLiteral("Snapshot"), QStringLiteral("<absent>")), Key);
}

QString rawStored()
{
    SettingsStore fresh;
    // "<absent>" tells a missing key apart from a stored empty string.
    return fresh.get(QStringLiteral("Snapshot"), QStringLiteral("<absent>"));
}

}

class TestSampleFiles : public QObject
{
    Q_OBJECT

    // A program folder whose Samples folder holds the given files.
    struct Program
    {
        TestHome home;
        QString folder;
        QString samples;

        // samples ends with '/', so file names can be appended directly. Each file is made with
        // touchFile.
        explicit Program(const QStringList &names, const QString &folderName = QStringLiteral("Tessaloop"))
        {
            folder = home.makeDir(folderName);
            samples = folder + QStringLiteral("/Samples/");
            QDir().mkpath(samples);
            for (const QString &n : names)
                touchFile(samples + n);
        }
    };

private slots:
    void scrambleMovesEachByteByTheKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");
        // Key bytes: m 109, a 97, r 114, l 108, v 118, i 105, n 110, e 101.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << "abc" << codes({206, 195, 213});
        QTest::newRow("key starts over after eight")
            << "aaaaaaaaa" << codes({206, 194, 211, 205, 215, 202, 207, 198, 206});
        // U+00E9 is C3 A9: 195 + 109 = 304 - 255, 169 + 97 = 266 - 255.
        QTest::newRow("two-byte character wraps") << QStringLiteral("é") << codes({49, 11});
        // C4 9E: 158 + 97 = 255 stays; C4 9F: 159 + 97 = 256 becomes 1.
        QTest::newRow("sum of 255 stays") << QStringLiteral("Ğ") << codes({50, 255});
        QTest::newRow("sum of 256 wraps to 1") << QStringLiteral("ğ") << codes({50, 1});
    }
    void scrambleMovesEachByteByTheKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(text, Key), scrambled);
        QCOMPARE(UnscrambleText(scrambled, Key), text);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two paths") << "/opt/Tessaloop/Samples/a.mp3|/opt/Tessaloop/Samples/b c.mp3";
        QTest::newRow("non-ASCII folder") << QStringLiteral("/home/jürgen/Программы/音楽 🎵/Samples/Ströme.mp3");
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f\x7f|\t");
        QTest::newRow("longer than 32767") << QString(40000, QLatin1Char('z')) + QStringLiteral("ä");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        const QString scrambled = ScrambleText(text, Key);
        // One character per UTF-8 byte, each from 1 to 255, so no NUL is ever produced.
        QCOMPARE(scrambled.size(), text.toUtf8().size());
        for (QChar c : scrambled)
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        QCOMPARE(UnscrambleText(scrambled, Key), text);

        // And through the settings file, which must keep every code.
        TestHome home;
        {
            SettingsStore s;
            s.save(QStringLiteral("Snapshot"), scrambled);
            // The store is flushed and dropped before rawStored reads a new instance.
            QVERIFY(s.sync());
        }
        QCOMPARE(rawStored(), scrambled);
    }

    void unscrambleOfForeignTextNamesNoFile()
    {
        // What a hand-edited or absent value gives: nothing that exists.
        QCOMPARE(UnscrambleText(QString(), Key), QString());
        // A value written by hand still unscrambles to some text, but that text must not name an
        // existing file.
        const QString odd = UnscrambleText(QStringLiteral("False"), Key);
        QVERIFY(!odd.isEmpty());
        QVERIFY(!QFile::exists(odd));
        // A character above the byte range unscrambles the same as '?'.
        QCOMPARE(UnscrambleText(QString(QChar(0x4E2D)), Key), UnscrambleText(QStringLiteral("?"), Key));
    }

    void recordNamesEveryFileOfTheFolder_data()
    {
        QTest::addColumn<QString>("programName");
        QTest::newRow("ascii") << "Tessaloop";
        QTest::newRow("non-ASCII program folder") << "Prögramme/Tessalöop ♪";
    }
    void recordNamesEveryFileOfTheFolder()
    {
        QFETCH(QString, programName);
        Program p({QStringLiteral("b tune.mp3"), QStringLiteral("a notes.txt")}, programName);
        // Files in a subfolder, and the subfolder itself, must stay out of the record.
        QDir().mkpath(p.samples + QStringLiteral("sub"));
        touchFile(p.samples + QStringLiteral("sub/deeper.mp3"));
        SettingsStore settings;
        RecordSampleFiles(p.folder, settings);
        QVERIFY(settings.sync());
        // Full paths sorted by name and joined by '|', with no trailing separator.
        QCOMPARE(storedRecord(), p.samples + QStringLiteral("a notes.txt|") + p.samples + QStringLiteral("b tune.mp3"));
    }

    void recordOfNoFilesIsEmpty_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("empty folder") << true;
        QTest::newRow("no folder") << false;
    }
    void recordOfNoFilesIsEmpty()
    {
        QFETCH(bool, folderExists);
        Program p({});
        if (!folderExists)
            QVERIFY(QDir(p.samples).removeRecursively());
        SettingsStore settings;
        RecordSampleFiles(p.folder, settings);
        QVERIFY(settings.sync());
        // An empty string, not "<absent>": the record is written even when there are no files or
        // no folder.
        QCOMPARE(rawStored(), QString());
    }

    void loadAddsEachRecordedFileOnce()
    {
        Program p({QStringLiteral("one.mp3"), QStringLiteral("two.mp3"), QStringLiteral("three.txt")});
        SettingsStore settings;
        RecordSampleFiles(p.folder, settings);
        RecordingMessageBoxes boxes;
        PathListModel list;
        // This entry differs from the record only in case, so it does not count as the same file,
        // and the lowercase one is still added.
        list.append(p.samples.toUpper() + QStringLiteral("ONE.MP3")); // differs in case only
        list.append(p.samples + QStringLiteral("two.mp3")); // already listed
        QFile::remove(p.samples + QStringLiteral("three.txt")); // deleted since the record
        touchFile(p.samples + QStringLiteral("four.mp3")); // came after the record
        QStringList opened;
        auto open = [&](const QString &f) { opened << f; };

        // The first load answers no and opens nothing. The second answers yes.
        boxes.answers = {false, true};
        LoadSampleFiles(list, settings, boxes, p.folder, open);
        QCOMPARE(list.items(),
                 (QStringList{p.samples.toUpper() + QStringLiteral("ONE.MP3"), p.samples + QStringLiteral("two.mp3"),
                              p.samples + QStringLiteral("one.mp3")}));
        QCOMPARE(opened, QStringList());

        LoadSampleFiles(list, settings, boxes, p.folder, open);
        QCOMPARE(list.count(), 3);
        // The second load adds nothing, because every recorded file is already listed. Its yes
        // opens the Samples folder, trailing slash included.
        QCOMPARE(opened, QStringList{p.samples});

        // The question after every press, nothing else.
        const QString question = QStringLiteral(
            "Would you like this software to open the folder where these sample files are stored (so that you "
            "can view them before working with them)?");
        QCOMPARE(boxes.questions(), (QStringList{question, question}));
        QCOMPARE(boxes.shown.size(), 2);
    }

    void loadWithoutRecordAddsNothingButAsks()
    {
        Program p({QStringLiteral("one.mp3")});
        SettingsStore settings;
        RecordingMessageBoxes boxes;
        PathListModel list;
        // With no record, nothing is added, but the question is still asked once.
        LoadSampleFiles(list, settings, boxes, p.folder, {});
        QCOMPARE(list.count(), 0);
        QCOMPARE(boxes.questions().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSampleFiles)

#include "test_samplefiles.moc"
