/*
 * Checks PathTable against a QStringList put through the same calls. awkward() gives texts that
 * expose slips in storing them: an empty text, the file-list separator inside a name, line breaks,
 * surrounding blanks, quotes, non-ASCII, a character outside the BMP and a leading NUL. Building,
 * removing, replacing, keepIf, appending a whole table, copying and indexOf are each compared with
 * what the plain list gives. Every change is followed by an append, so a table whose recorded ends
 * drift shows it.
 */
#include "texts/PathTable.h"

#include <QTest>

// The packed list against a QStringList doing the same things: every text,
// whatever it holds, must come back as it went in, and changes in the middle
// must leave the texts around them whole.
class TestPathTable : public QObject
{
    Q_OBJECT

private:
    static QStringList awkward()
    {
        // Ten texts, indexes 0 to 9; the rows of changesInTheMiddle_data use these indexes, with 1
        // the empty text and 9 the last.
        return {QStringLiteral("/music/a.mp3"),
                QString(),
                QStringLiteral("/music/x||MySeparator12||y.mp3"),
                QStringLiteral("/music/line\nbreak\r\n.mp3"),
                QStringLiteral("  /music/blanks around.mp3  "),
                QStringLiteral("/music/\"quoted\" 'name'.mp3"),
                QStringLiteral("/musik/Größe – Übermaß.mp3"),
                QStringLiteral("/音楽/曲.mp3"),
                QStringLiteral("/music/\U0001F3B5 note.mp3"),
                QString(QChar(0)) + QStringLiteral("nul")};
    }

private slots:
    void textsComeBackAsTheyWentIn()
    {
        const QStringList texts = awkward();
        PathTable table(texts);
        QCOMPARE(table.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(table.at(i), texts.at(i));
        QCOMPARE(table.toStringList(), texts);

        // A table filled one append at a time must compare equal to one built from the whole list,
        // so == compares the texts, not how they got there.
        PathTable oneByOne;
        for (const QString &text : texts)
            oneByOne.append(text);
        QVERIFY(oneByOne == table);
    }

    void changesInTheMiddle_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("at");
        // Index 9 is the last of the ten texts from awkward(), index 1 the empty one.
        QTest::newRow("remove the first") << "remove" << 0;
        QTest::newRow("remove one in the middle") << "remove" << 4;
        QTest::newRow("remove the last") << "remove" << 9;
        QTest::newRow("replace by a longer text") << "longer" << 3;
        QTest::newRow("replace by a shorter text") << "shorter" << 7;
        QTest::newRow("replace the last") << "longer" << 9;
        QTest::newRow("replace the empty text") << "longer" << 1;
    }

    void changesInTheMiddle()
    {
        QFETCH(QString, change);
        QFETCH(int, at);
        QStringList expected = awkward();
        PathTable table(expected);
        if (change == QLatin1String("remove")) {
            table.removeAt(at);
            expected.removeAt(at);
        } else {
            // A longer text at 3 pushes every text behind it further along; the one-character text
            // at 7 pulls them back.
            const QString text = change == QLatin1String("longer")
                ? QStringLiteral("/a/much/longer/path/than/before/with/ümlauts.flac")
                : QStringLiteral("x");
            table.replace(at, text);
            expected[at] = text;
        }
        QCOMPARE(table.toStringList(), expected);
        // Appending after the change still lands behind the last text.
        table.append(QStringLiteral("/after.mp3"));
        expected.append(QStringLiteral("/after.mp3"));
        QCOMPARE(table.toStringList(), expected);
    }

    void keepIfDropsInPlaceAndSeesEachText()
    {
        QStringList texts = awkward();
        PathTable table(texts);
        QStringList seen;
        // keepIf passes each index with the text's UTF-8 bytes and keeps the text when the
        // callback returns true. i % 3 != 0 drops 0, 3, 6 and 9 and keeps six texts.
        table.keepIf([&](qsizetype i, QByteArrayView text) {
            seen.append(QString::fromUtf8(text));
            return i % 3 != 0;
        });
        // Each text was handed over whole, though the ones before it moved.
        QCOMPARE(seen, texts);
        QStringList expected;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i % 3 != 0)
                expected.append(texts.at(i));
        }
        QCOMPARE(table.toStringList(), expected);
        // Dropping every text must leave an empty table that still takes an append at index 0.
        table.keepIf([](qsizetype, QByteArrayView) { return false; });
        QVERIFY(table.isEmpty());
        table.append(QStringLiteral("/again.mp3"));
        QCOMPARE(table.toStringList(), QStringList{QStringLiteral("/again.mp3")});
    }

    void appendingATableShiftsItsEnds()
    {
        const QStringList first{QStringLiteral("/one.mp3"), QStringLiteral("/zwei/ü.mp3")};
        const QStringList second{QStringLiteral("/three.mp3"), QString(), QStringLiteral("/four.mp3")};
        PathTable table(first);
        // The texts of the appended table must land after those already held, its empty text
        // included, in their order.
        table.append(PathTable(second));
        QCOMPARE(table.toStringList(), first + second);

        PathTable empty;
        empty.append(PathTable(second));
        QCOMPARE(empty.toStringList(), second);
    }

    void copiesShareUntilChanged()
    {
        // original is const and copied; each change on the copy must leave the original's texts as
        // they were.
        const PathTable original(awkward());
        PathTable copy = original;
        copy.removeAt(0);
        copy.replace(0, QStringLiteral("/changed.mp3"));
        copy.keepIf([](qsizetype i, QByteArrayView) { return i != 2; });
        QCOMPARE(original.toStringList(), awkward());
    }

    void findsWholeTextsOnly()
    {
        const PathTable table(QStringList{QStringLiteral("/a/b.mp3"), QStringLiteral("/a/b.mp3.bak"),
                                          QStringLiteral("/ä/b.mp3"), QStringLiteral("/a/b.mp3")});
        // indexOf matches whole texts only, case-sensitively: from index 1 it finds the second
        // "/a/b.mp3" at 3, while the prefix "/a/b" and the upper-case text give -1.
        QCOMPARE(table.indexOf(QStringLiteral("/a/b.mp3")), 0);
        QCOMPARE(table.indexOf(QStringLiteral("/a/b.mp3"), 1), 3);
        QCOMPARE(table.indexOf(QStringLiteral("/ä/b.mp3")), 2);
        QCOMPARE(table.indexOf(QStringLiteral("/a/b")), -1);
        QCOMPARE(table.indexOf(QStringLiteral("/A/B.MP3")), -1);
        // An empty table holds no text, not even the empty one; a table holding one empty text
        // contains it.
        QVERIFY(!PathTable().contains(QString()));
        QVERIFY(PathTable(QStringList{QString()}).contains(QString()));
    }
};

QTEST_GUILESS_MAIN(TestPathTable)
#include "test_pathtable.moc"
