/*
 * Checks the list store on its default database: a fresh file, names of any kind read back
 * exactly, list-model commands written to disk as they happen, batches that gather changes into
 * one write, inserts and moves from a general Qt model, two stores sharing one file, removal by
 * id, and the helper that hands out ordering positions. Most cases change a model the store
 * mirrors, then read the file back with storedPaths after the store has gone. Mirrored passes the
 * stored ids to mirror together with a model filled in the same order, so the store can tie each
 * row to its table entry; run turns the data tables' text commands into model calls.
 */
#include "ListPositions.h"
#include "ListStore.h"
#include "PathListModel.h"
#include "StoreTestHelpers.h"
#include "support/TestHome.h"

#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

#include <limits>

// Needed before QTest::addColumn can take std::optional<qint64> as a column type in
// positionsBetween_data.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using Which = ListStore::Which;

// A store on the default path with its file list mirrored into a model
// filled from it, as the program starts.
struct Mirrored
{
    // Declared before the model, so members are built in this order and the model is destroyed
    // before the store.
    ListStore store;
    PathListModel files;

    // The ids come from the same entries, in the same order, as the texts put into the model, so
    // row n of the model and id n describe one stored entry.
    Mirrored()
    {
        // A failed open marks the test failed and leaves the constructor early, with the model
        // empty and not mirrored.
        QVERIFY(store.open());
        const QVector<ListStore::Entry> entries = store.entries(Which::Files);
        files.appendMany(pathsOf(entries));
        store.mirror(Which::Files, &files, idsOf(entries));
    }
};

// One command of the list model, written as in the tables below:
// "append:a", "appendMany:a|b", "removeAt:2", "clear", "setItems:a|b",
// "swap:1|3" (as in-list dragging swaps two texts).
void run(PathListModel &list, const QString &command)
{
    // Text before the first colon; "clear" has none, so the whole command becomes the name.
    const QString name = command.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon, split on '|': "swap:1|3" gives name "swap" and args {"1",
    // "3"}; "clear" gives {""}, which its branch never reads.
    const QStringList args = command.section(QLatin1Char(':'), 1).split(QLatin1Char('|'));
    if (name == QLatin1String("append")) {
        list.append(args.first());
    } else if (name == QLatin1String("appendMany")) {
        list.appendMany(args);
    } else if (name == QLatin1String("removeAt")) {
        list.removeAt(args.first().toInt());
    } else if (name == QLatin1String("clear")) {
        list.clear();
    } else if (name == QLatin1String("setItems")) {
        list.setItems(args);
    } else if (name == QLatin1String("swap")) {
        // Positions count from 1, as the comparisons in twoCopiesOnOneDatabase show: removeAt(1)
        // there takes "a".
        const int a = args[0].toInt(), b = args[1].toInt();
        // Done as two setItemText calls, so the store sees two separate text changes and, between
        // them, the list holds one text twice.
        const QString first = list.item(a);
        list.setItemText(a, list.item(b));
        list.setItemText(b, first);
    } else {
        // QFAIL returns from run only; the calling test goes on but is already marked failed.
        QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
    }
}

}

// Each case builds its own TestHome, so every case begins without a database at the default path.
class TestListStore : public QObject
{
    Q_OBJECT

private slots:
    // Follows a database from its creation through its first write: isNew and hasUnwritten stay
    // true until a list has been written once.
    void freshDatabase()
    {
        TestHome home;
        QCOMPARE(ListStore::defaultPath(), home.dataHome() + QStringLiteral("/tessaloop/lists.sqlite"));
        ListStore store;
        QVERIFY(!QFileInfo::exists(store.path()));
        QVERIFY(store.open());
        QVERIFY(QFileInfo(store.path()).isFile());
        QVERIFY(store.isNew());
        QVERIFY(store.backupPath().isEmpty());
        QVERIFY(store.entries(Which::Files).isEmpty());
        QVERIFY(store.entries(Which::Folders).isEmpty());
        // Not kept yet: its first write puts it down whole.
        QVERIFY(store.hasUnwritten(Which::Files));
        // Writing an empty list is enough for the store to keep that list; the folder list, never
        // written, stays not kept.
        QVERIFY(store.writeAll(Which::Files, {}));
        QVERIFY(!store.hasUnwritten(Which::Files));
        QVERIFY(store.keeps(Which::Files));
        QVERIFY(!store.keeps(Which::Folders));
        QVERIFY(!store.isNew());
    }

    // Any name the file system allows comes back exactly, between two
    // ordinary neighbours, in both lists.
    void namesSurviveAReopen_data()
    {
        QTest::addColumn<QString>("name");
        // Texts that once split the stored lists must now come back as a single entry each.
        QTest::newRow("old file separator") << QStringLiteral("/m/a||MySeparator12||b.mp3");
        QTest::newRow("old folder separator") << QStringLiteral("/m/a;b;/");
        QTest::newRow("newline") << QStringLiteral("/m/one\ntwo.mp3");
        QTest::newRow("carriage return and line feed") << QStringLiteral("/m/one\r\ntwo\r.mp3");
        QTest::newRow("tab and other controls") << QStringLiteral("/m/\t\x01\x1f\x7f.mp3");
        QTest::newRow("quotes") << QStringLiteral("/m/\"say\" 'it'.mp3");
        QTest::newRow("blanks around") << QStringLiteral("  /m/a.mp3  ");
        QTest::newRow("only blanks") << QStringLiteral("   ");
        QTest::newRow("empty") << QString();
        QTest::newRow("backslashes") << QStringLiteral("/m/a\\b\\\\c\\");
        QTest::newRow("percent and SQL") << QStringLiteral("/m/100% 'x'); DROP TABLE entries;--.mp3");
        QTest::newRow("non-BMP") << QStringLiteral("/m/🎵 𝄞 😀.mp3");
        QTest::newRow("combining and wide") << QStringLiteral("/m/Ørsted – 東京 e\u0301.mp3");
        // 3 + 4000 + 4 = 4007 characters in one entry.
        QTest::newRow("long") << QStringLiteral("/m/") + QString(4000, QLatin1Char('x')) + QStringLiteral(".mp3");
    }
    // Each name goes in through the mirrored model for the file list and through writeAll for the
    // folder list, so both write paths are covered.
    void namesSurviveAReopen()
    {
        QFETCH(QString, name);
        TestHome home;
        {
            Mirrored m;
            m.files.append(QStringLiteral("/m/before.mp3"));
            m.files.append(name);
            m.files.append(QStringLiteral("/m/after.mp3"));
            QVERIFY(m.store.writeAll(Which::Folders, {name, QStringLiteral("/m/f/")}));
        }
        // Read after the store has gone out of scope, so the texts come from the file, not from
        // memory.
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files),
                 (QStringList{QStringLiteral("/m/before.mp3"), name, QStringLiteral("/m/after.mp3")}));
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), (QStringList{name, QStringLiteral("/m/f/")}));
    }

    // The table follows every command of the list model, and the entries a
    // command did not touch keep their ids: no command rewrites the list.
    void mirrorFollowsTheModel_data()
    {
        // Each command is run in order on a list seeded with "/m/1", "/m/2", "/m/3".
        QTest::addColumn<QStringList>("commands");
        // The id check counts every surviving "/m/<digit>" entry, so rows where an original entry
        // is cleared, replaced or has its text rewritten are marked false.
        QTest::addColumn<bool>("untouchedKeepTheirIds");
        QTest::newRow("append") << QStringList{"append:a", "append:b"} << true;
        QTest::newRow("append many") << QStringList{"append:a", "appendMany:b|c|d"} << true;
        QTest::newRow("append duplicates") << QStringList{"append:a", "appendMany:a|a"} << true;
        QTest::newRow("remove the first") << QStringList{"removeAt:1"} << true;
        QTest::newRow("remove one in the middle") << QStringList{"removeAt:2"} << true;
        QTest::newRow("remove the last") << QStringList{"removeAt:3"} << true;
        // Position 9 lies past the three entries; the table must still match the model and no
        // write may fail.
        QTest::newRow("remove past the end") << QStringList{"removeAt:9"} << true;
        QTest::newRow("swap texts") << QStringList{"swap:1|3"} << false;
        QTest::newRow("drag down step by step") << QStringList{"swap:1|2", "swap:2|3"} << false;
        QTest::newRow("clear") << QStringList{"clear"} << false;
        QTest::newRow("clear, then append") << QStringList{"clear", "append:x", "appendMany:y|z"} << false;
        QTest::newRow("set items") << QStringList{"setItems:x|y"} << false;
        QTest::newRow("everything") << QStringList{"append:d",       "removeAt:1", "swap:1|3",
                                                   "appendMany:e|f", "removeAt:4", "append:g"}
                                    << false;
    }
    void mirrorFollowsTheModel()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, untouchedKeepTheirIds);
        TestHome home;
        {
            Mirrored m;
            // Seeded in a first run and closed, so the second run starts from entries with known
            // ids.
            QVERIFY(m.store.writeAll(Which::Files,
                                     {QStringLiteral("/m/1"), QStringLiteral("/m/2"), QStringLiteral("/m/3")}));
        }
        QStringList expected;
        QVector<qint64> before;
        {
            Mirrored m;
            // Ids as they stood before any command ran.
            before = idsOf(m.store.entries(Which::Files));
            // Any failed write during the commands fails the case at the count check below.
            QSignalSpy failed(&m.store, &ListStore::writeFailed);
            for (const QString &command : commands) {
                run(m.files, command);
                // On disk before the command returns: a second store sees it.
                QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), m.files.items());
            }
            QCOMPARE(failed.count(), 0);
            QVERIFY(!m.store.hasUnwritten(Which::Files));
            expected = m.files.items();
        }
        ListStore reread;
        QVERIFY(reread.open());
        const QVector<ListStore::Entry> after = reread.entries(Which::Files);
        QCOMPARE(pathsOf(after), expected);
        // Example "removeAt:2": left are "/m/1" and "/m/3", so originalsLeft is 2 and both of
        // their ids must appear in the reread entries.
        if (untouchedKeepTheirIds) {
            QSet<qint64> kept;
            for (qint64 id : before)
                kept.insert(id);
            int survivors = 0;
            for (const ListStore::Entry &e : after)
                survivors += kept.contains(e.id) ? 1 : 0;
            // Only the seeded texts match this pattern; appended texts such as "a" or "x" never
            // do.
            const qsizetype originalsLeft = expected.filter(QRegularExpression(QStringLiteral("^/m/\\d$"))).size();
            QCOMPARE(qsizetype(survivors), originalsLeft);
        }
        // The folder list was never touched.
        QVERIFY(reread.entries(Which::Folders).isEmpty());
    }

    // A batch makes one transaction of several changes: nothing of it is on
    // disk before it ends, all of it after.
    void batchWritesOnce()
    {
        TestHome home;
        {
            ListStore first;
            QVERIFY(first.open());
            // Seeds "a", "b", "c" with a store that is closed before the mirrored one opens.
            QVERIFY(first.writeAll(Which::Files, {"a", "b", "c"}));
        }
        Mirrored m;
        {
            // The batch lasts to the end of this block; the inner batch ending below writes
            // nothing while this one is still open.
            ListStore::Batch step(m.store);
            // On a, b, c this gives b, a, c in the model.
            run(m.files, QStringLiteral("swap:1|2"));
            {
                ListStore::Batch inner(m.store);
                m.files.append(QStringLiteral("d"));
            }
            // Still the seeded order on disk: neither the swap nor the append has been written
            // yet.
            QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), (QStringList{"a", "b", "c"}));
        }
        // b, a, c plus the appended "d", all written when the outer batch ended.
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), (QStringList{"b", "a", "c", "d"}));
        // A write of its own inside a batch takes what the batch held first.
        {
            ListStore::Batch step(m.store);
            // b, a, c, d loses "b" and becomes a, c, d in the model, held by the batch.
            m.files.removeAt(1);
            QVERIFY(m.store.writeAll(Which::Folders, {"/f/"}));
            // The writeAll flushed the held removal first, so the file already shows a, c, d.
            QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), (QStringList{"a", "c", "d"}));
            m.files.removeAt(1);
        }
        // The second removal, a, c, d to c, d, went down when the batch ended.
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), (QStringList{"c", "d"}));
        QVERIFY(!m.store.hasUnwritten(Which::Files));
    }

    // Models other than the program's may insert in the middle and move rows:
    // the order still comes back, also when the room between two entries
    // runs out and the list is numbered anew.
    void insertsInTheMiddleAndMoves_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("insert at the front") << QStringLiteral("front");
        QTest::newRow("insert in the middle") << QStringLiteral("middle");
        QTest::newRow("move down") << QStringLiteral("down");
        QTest::newRow("move up") << QStringLiteral("up");
        QTest::newRow("move to the end") << QStringLiteral("end");
        QTest::newRow("keep inserting between the same two") << QStringLiteral("squeeze");
    }
    // Uses a QStringListModel rather than PathListModel, so changes reach the store only through
    // the generic row signals of a Qt model.
    void insertsInTheMiddleAndMoves()
    {
        QFETCH(QString, what);
        TestHome home;
        // Declared outside the block so its final rows are still there for the comparison after
        // the store has closed.
        QStringListModel model;
        {
            ListStore store;
            QVERIFY(store.open());
            QVERIFY(store.writeAll(Which::Files, {"a", "b", "c", "d"}));
            model.setStringList(pathsOf(store.entries(Which::Files)));
            store.mirror(Which::Files, &model, idsOf(store.entries(Which::Files)));
            // A row is inserted empty and then given its text, so the store sees an insert
            // followed by a data change.
            const auto insertAt = [&](int row, const QString &text) {
                QVERIFY(model.insertRows(row, 1));
                QVERIFY(model.setData(model.index(row), text));
            };
            if (what == QLatin1String("front")) {
                insertAt(0, QStringLiteral("x"));
                insertAt(0, QStringLiteral("y"));
            } else if (what == QLatin1String("middle")) {
                // a, b, c, d becomes a, b, x, c, d, then three empty rows at 1 filled with m1 to
                // m3 give a, m1, m2, m3, b, x, c, d.
                insertAt(2, QStringLiteral("x"));
                QVERIFY(model.insertRows(1, 3));
                for (int i = 1; i <= 3; ++i)
                    QVERIFY(model.setData(model.index(i), QStringLiteral("m%1").arg(i)));
            } else if (what == QLatin1String("down")) {
                // Rows 0 and 1 are moved before row 3: a, b, c, d becomes c, a, b, d.
                QVERIFY(model.moveRows(QModelIndex(), 0, 2, QModelIndex(), 3));
            } else if (what == QLatin1String("up")) {
                // Row 3 goes before row 1: a, b, c, d becomes a, d, b, c.
                QVERIFY(model.moveRows(QModelIndex(), 3, 1, QModelIndex(), 1));
            } else if (what == QLatin1String("end")) {
                // Row 1 goes before row 4, the end: a, b, c, d becomes a, c, d, b.
                QVERIFY(model.moveRows(QModelIndex(), 1, 1, QModelIndex(), 4));
            } else {
                // Each insert halves the room between "a" and the newest.
                for (int i = 0; i < 60; ++i)
                    insertAt(1, QStringLiteral("s%1").arg(i));
            }
            QVERIFY(!store.hasUnwritten(Which::Files));
        }
        // Compared after the store has closed, so the order has to come from the stored positions.
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), model.stringList());
    }

    // Two copies of the program on one database: each writes its own
    // changes only, so the next start shows both.
    void twoCopiesOnOneDatabase()
    {
        // Both stores below start from the same three files and one folder written here.
        TestHome home;
        {
            ListStore first;
            QVERIFY(first.open());
            QVERIFY(first.writeAll(Which::Files, {"a", "b", "c"}));
            QVERIFY(first.writeAll(Which::Folders, {"/f/"}));
        }
        Mirrored one;
        Mirrored two;
        QCOMPARE(one.files.items(), two.files.items());
        // Trace on the file: a, b, c; then from one and from two are appended; one's removeAt(1)
        // takes "a", two's removeAt(3) takes "c", and one appends "one again".
        one.files.append(QStringLiteral("from one"));
        two.files.append(QStringLiteral("from two"));
        one.files.removeAt(1); // "a"
        two.files.removeAt(3); // "c"
        one.files.append(QStringLiteral("one again"));
        // Each still shows its own view; the database holds both.
        QCOMPARE(one.files.items(), (QStringList{"b", "c", "from one", "one again"}));
        QCOMPARE(two.files.items(), (QStringList{"a", "b", "from two"}));
        const QStringList both{"b", "from one", "from two", "one again"};
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), both);

        // "Clear List" in one copy takes what it showed, not what the other
        // added since.
        two.files.clear();
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Files), (QStringList{"from one", "one again"}));
        // Closing writes nothing: the lists stay as the changes left them.
        QVERIFY(!one.store.hasUnwritten(Which::Files));
        QVERIFY(!one.store.hasUnwritten(Which::Folders));
        QCOMPARE(storedPaths(ListStore::defaultPath(), Which::Folders), QStringList{"/f/"});
    }

    // The two other entries keep both their places and their ids.
    void removeEntriesTakesOnlyThose()
    {
        TestHome home;
        ListStore store;
        QVERIFY(store.open());
        QVERIFY(store.writeAll(Which::Files, {"a", "gone", "b", "gone too"}));
        const QVector<ListStore::Entry> entries = store.entries(Which::Files);
        QVERIFY(store.removeEntries({entries[1].id, entries[3].id}));
        QCOMPARE(pathsOf(store.entries(Which::Files)), (QStringList{"a", "b"}));
        QCOMPARE(idsOf(store.entries(Which::Files)), (QVector<qint64>{entries[0].id, entries[2].id}));
    }

    // A model that goes before the store leaves the store working.
    void modelGoneFirst()
    {
        TestHome home;
        ListStore store;
        QVERIFY(store.open());
        QVERIFY(store.writeAll(Which::Files, {"a"}));
        {
            PathListModel files;
            files.appendMany(pathsOf(store.entries(Which::Files)));
            store.mirror(Which::Files, &files, idsOf(store.entries(Which::Files)));
            files.append(QStringLiteral("b"));
        }
        // The list is written whole, replacing "a" and "b" with "c".
        QVERIFY(store.writeAll(Which::Files, {"c"}));
        QCOMPARE(pathsOf(store.entries(Which::Files)), QStringList{"c"});
    }

    void positionsBetween_data()
    {
        using P = std::optional<qint64>;
        // Positions of the neighbouring entries; an empty optional stands for the open end of the
        // list.
        QTest::addColumn<P>("before");
        QTest::addColumn<P>("after");
        QTest::addColumn<int>("count");
        // Whether between must return positions at all for this row.
        QTest::addColumn<bool>("room");
        const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
        QTest::newRow("empty list") << P() << P() << 3 << true;
        QTest::newRow("at the end") << P(5) << P() << 2 << true;
        QTest::newRow("at the front") << P() << P(5) << 2 << true;
        // Only 1, 2 and 3 lie strictly between 0 and 4, which is exactly three.
        QTest::newRow("between, room for all") << P(0) << P(4) << 3 << true;
        // Between 0 and 3 only 1 and 2 are free, one short of three.
        QTest::newRow("between, one short") << P(0) << P(3) << 3 << false;
        QTest::newRow("neighbours out of order") << P(9) << P(3) << 1 << false;
        QTest::newRow("across the whole range") << P(min + 1) << P(max) << 5 << true;
        // between must report no room even for one position with 10 values left before the top of
        // qint64.
        QTest::newRow("end of the range") << P(max - 10) << P() << 1 << false;
        QTest::newRow("start of the range") << P() << P(min + 10) << 1 << false;
    }
    void positionsBetween()
    {
        using P = std::optional<qint64>;
        QFETCH(P, before);
        QFETCH(P, after);
        QFETCH(int, count);
        QFETCH(bool, room);
        // Asks for count positions strictly between the neighbours; an empty result means the
        // caller has to number the list anew.
        const std::optional<QVector<qint64>> got = ListPositions::between(before, after, count);
        QCOMPARE(got.has_value(), room);
        if (!got)
            return;
        QCOMPARE(got->size(), count);
        // The positions must rise strictly and stay strictly inside whichever neighbours were
        // given.
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                QVERIFY(got->at(i - 1) < got->at(i));
            if (before)
                QVERIFY(got->at(i) > *before);
            if (after)
                QVERIFY(got->at(i) < *after);
        }
    }
};

// A test main without a GUI application object.
QTEST_GUILESS_MAIN(TestListStore)
#include "test_liststore.moc"
