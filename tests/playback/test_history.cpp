// In random order Previous goes back through the sections heard in this run,
// most recent first, each from the start it had; Next goes forward through
// them again before a new file is drawn, whether the next section was
// prepared while one played or not.

#include "Round.h"
#include "SequencerRig.h"
#include "SystemRandomSource.h"

#include <QSet>
#include <QtTest>

namespace {

struct Heard
{
    QString path;
    double start;
    bool operator==(const Heard &o) const { return path == o.path && start == o.start; }
};

// A random run over real (empty) files with a seeded generator, so every
// section has a start of its own; `heard` lists the sections as they start.
struct HistoryRig
{
    SequencerRig rig;
    SystemRandomSource random{42};
    SectionSequencer sequencer{rig.player, rig.playList, random, rig.boxes, rig.host};
    QList<Heard> heard;

    explicit HistoryRig(int files, bool prepares)
        : rig(files)
    {
        rig.player.prepares = prepares;
        rig.host.mode = PlayMode::Random;
        rig.host.whenStarted = [this] { heard.append({rig.player.fileName(), sequencer.sectionStart()}); };
    }

    // A command as the transport gives it, the prepared file loaded first.
    void command(bool backward, bool navigate = true)
    {
        rig.player.finishPrepare();
        sequencer.transportCommandGiven();
        sequencer.PlayTheFile(backward, navigate);
        rig.player.finishPrepare();
    }
    void previous() { command(true); }
    void next() { command(false); }
    // The section runs out.
    void seam()
    {
        rig.player.finishPrepare();
        rig.player.endStream();
        rig.player.finishPrepare();
    }
    Heard last() const { return heard.last(); }
};

QString text(const Heard &h)
{
    return QStringLiteral("%1 at %2").arg(h.path).arg(h.start, 0, 'f', 6);
}

}

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void backAndForward_data()
    {
        QTest::addColumn<bool>("prepares");
        QTest::newRow("files loaded at each turn") << false;
        QTest::newRow("next sections prepared") << true;
    }

    void backAndForward()
    {
        QFETCH(bool, prepares);
        HistoryRig h(8, prepares);
        h.command(false, false); // Start
        h.next();
        h.next();
        h.next();
        const QList<Heard> first = h.heard;
        QCOMPARE(first.size(), 4);

        // Back, most recent first, each from where it started.
        h.previous();
        QVERIFY2(h.last() == first[2], qPrintable(text(h.last())));
        QCOMPARE(h.rig.player.Position(), first[2].start);
        h.previous();
        QVERIFY2(h.last() == first[1], qPrintable(text(h.last())));

        // Forward again through the same, then a new file.
        const int loadsBefore = int(h.rig.player.loads.size());
        h.next();
        QVERIFY2(h.last() == first[2], qPrintable(text(h.last())));
        h.seam();
        QVERIFY2(h.last() == first[3], qPrintable(text(h.last())));
        if (prepares) {
            // Both came as the prepared section, placed at their old starts.
            QCOMPARE(h.rig.player.loads.size(), loadsBefore);
            QCOMPARE(h.rig.player.preparedPlays.mid(h.rig.player.preparedPlays.size() - 2),
                     (QStringList{first[2].path, first[3].path}));
        }
        h.next();
        QSet<QString> before;
        for (const Heard &f : first)
            before.insert(f.path);
        QVERIFY2(!before.contains(h.last().path), qPrintable(text(h.last())));
        QCOMPARE(h.sequencer.history().size(), 5);

        // The newest is where Previous starts from now.
        const Heard newest = h.last();
        h.previous();
        QVERIFY2(h.last() == first[3], qPrintable(text(h.last())));
        h.next();
        QVERIFY2(h.last() == newest, qPrintable(text(h.last())));
        QVERIFY(h.rig.boxes.shown.isEmpty());
    }

    // Files heard again are still heard this round; the round goes on with
    // the ones not heard.
    void hearingAgainLeavesTheRoundAsItWas()
    {
        HistoryRig h(4, true);
        h.command(false, false);
        h.next();
        QCOMPARE(h.sequencer.round().heard(), 2);
        h.previous();
        h.previous();
        QCOMPARE(h.sequencer.round().heard(), 2);
        h.next();
        h.next(); // past the history: a file not heard yet
        QCOMPARE(h.sequencer.round().heard(), 3);
        QCOMPARE(QSet<QString>({h.heard[0].path, h.heard[1].path, h.last().path}).size(), 3);
    }

    void aFileThatLeftThePlayListIsPassedOver()
    {
        HistoryRig h(6, true);
        h.command(false, false);
        h.next();
        h.next();
        h.next();
        const QList<Heard> first = h.heard;
        // The third leaves the play list (the trash command).
        h.rig.playList.removeAll(first[2].path);
        h.previous();
        QVERIFY2(h.last() == first[1], qPrintable(text(h.last())));
        h.next();
        QVERIFY2(h.last() == first[3], qPrintable(text(h.last())));
    }

    // A rebuild moves the files about; the history finds them where they are.
    void aRebuildKeepsTheHistory()
    {
        HistoryRig h(5, false);
        h.command(false, false);
        h.next();
        h.next();
        const QList<Heard> first = h.heard;
        QStringList reversed = h.rig.playList.items();
        std::reverse(reversed.begin(), reversed.end());
        h.rig.playList.replace(reversed);
        h.previous();
        QVERIFY2(h.last() == first[1], qPrintable(text(h.last())));
        QCOMPARE(h.rig.playList.item(h.rig.playList.current()), first[1].path);
    }

    // With nothing heard before, Previous draws as the design had it; at the
    // oldest section it plays that one again.
    void theEndsOfTheHistory()
    {
        HistoryRig h(5, false);
        h.previous();
        QCOMPARE(h.heard.size(), 1);
        QVERIFY(h.last().path != h.rig.path(1)); // not the current item of start-up
        const Heard only = h.last();
        h.previous();
        QVERIFY2(h.last() == only, qPrintable(text(h.last())));
        QCOMPARE(h.sequencer.history().size(), 1);
    }

    // Hearing a file by another way (a click) drops what lay ahead, as a
    // browser's forward does after a new page.
    void aClickDropsWhatLayAhead()
    {
        HistoryRig h(6, true);
        h.command(false, false);
        h.next();
        h.next();
        const QList<Heard> first = h.heard;
        h.previous();
        int clicked = 1;
        while (QList<QString>{first[0].path, first[1].path, first[2].path}.contains(h.rig.path(clicked)))
            ++clicked;
        h.sequencer.playNext(clicked);
        h.command(false, false);
        QCOMPARE(h.last().path, h.rig.path(clicked));
        QCOMPARE(h.sequencer.history().size(), 3);
        h.next();
        QVERIFY(h.last().path != first[2].path);
        h.previous();
        QCOMPARE(h.last().path, h.rig.path(clicked));
        h.previous();
        QVERIFY2(h.last() == first[1], qPrintable(text(h.last())));
    }

    // In order, Previous and Next keep to the list; the sections still
    // count for the history random order goes back through.
    void inOrderKeepsToTheList()
    {
        HistoryRig h(4, true);
        h.rig.host.mode = PlayMode::InOrder;
        h.sequencer.holdCurrentItem(true);
        h.command(false, false); // item 1
        h.next(); // 2
        h.next(); // 3
        h.previous(); // 2 by list order: a new section, with a new start
        QCOMPARE(h.last().path, h.rig.path(2));
        QCOMPARE(h.sequencer.history().size(), 4);
        h.rig.host.mode = PlayMode::Random;
        h.previous();
        QVERIFY2(h.last() == h.heard[2], qPrintable(text(h.last())));
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
