/*
 * Drives a section sequencer through a rig that records what its player, play list, message boxes
 * and host are asked to do, and checks which play-list item each call picks, where a section
 * starts and ends, and which boxes appear. Items are numbered from 1. Each test builds a fresh
 * rig, sets the host's play mode and seconds text, calls PlayTheFile or the timer tick, and reads
 * back the loads, marks, stops, seams and shown boxes. The last tests check that ticks, ends of
 * stream and open boxes never start a section inside another start or box.
 */
#include "SequencerRig.h"

#include "SystemRandomSource.h"
#include "trap/ErrorTrap.h"

#include <QDir>
#include <QtTest>


// Registers PlayMode with Qt's meta-type system so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(PlayMode)

namespace {

// Builds the error box text the sequencer is expected to show, with the default project word
// filled in, so each test names only the description, module, procedure and line.
QString errorBox(const QString &description, const QString &module, const QString &procedure, int line)
{
    return ErrorTrap::boxText(description, QLatin1String(ErrorTrap::DefaultProjectWord), module, procedure, line);
}

}

class TestSequencer : public QObject
{
    Q_OBJECT

private slots:
    // Each row sets a list of count items with current playing, the hold flag, an optional pending
    // item given through playNext, the direction, whether a command made the call, and the draws
    // the rig's random source returns; expected is the one item that must load.
    void choosesTheItem_data()
    {
        QTest::addColumn<PlayMode>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("navigate");
        QTest::addColumn<QList<double>>("draws");
        QTest::addColumn<int>("expected");

        const QList<double> none{0.0};
        QTest::newRow("in order, next") << PlayMode::InOrder << 3 << 1 << false << 0 << false << true << none << 2;
        QTest::newRow("in order, next wraps to the first")
            << PlayMode::InOrder << 3 << 3 << false << 0 << false << true << none << 1;
        QTest::newRow("in order, previous") << PlayMode::InOrder << 3 << 3 << false << 0 << true << true << none << 2;
        QTest::newRow("in order, previous wraps to the last")
            << PlayMode::InOrder << 3 << 1 << false << 0 << true << true << none << 3;
        QTest::newRow("in order, section end moves on")
            << PlayMode::InOrder << 3 << 2 << false << 0 << false << false << none << 3;
        // With the hold on, a call that is no command plays the current item itself, while Next
        // and Previous still move from it.
        QTest::newRow("after start-up, start plays the first")
            << PlayMode::InOrder << 3 << 1 << true << 0 << false << false << none << 1;
        QTest::newRow("after start-up, next plays the second")
            << PlayMode::InOrder << 3 << 1 << true << 0 << false << true << none << 2;
        QTest::newRow("after start-up, previous plays the last")
            << PlayMode::InOrder << 3 << 1 << true << 0 << true << true << none << 3;
        // The pending item wins: 3 beats the 2 that Next would give, and in random mode pending 2
        // beats the draw 0.9, which would give 3.
        QTest::newRow("pending item comes first, in order")
            << PlayMode::InOrder << 3 << 1 << true << 3 << false << true << none << 3;
        QTest::newRow("pending item comes first, random")
            << PlayMode::Random << 3 << 1 << false << 2 << false << false << QList<double>{0.9} << 2;
        QTest::newRow("neither option, the current item again")
            << PlayMode::Neither << 3 << 2 << false << 0 << false << true << none << 2;
        // Whole number from a draw u: 1 + floor(u * n).
        QTest::newRow("random, other item at once")
            << PlayMode::Random << 3 << 1 << false << 0 << false << false << QList<double>{0.5} << 2;
        // Draws 0.1 and 0.2 give 1 + floor(0.3) = 1 and 1 + floor(0.6) = 1, the current item, so
        // both are passed over until 0.9 gives 3; the hold does not keep the current item in
        // random mode.
        QTest::newRow("random, redraws the current item of 3")
            << PlayMode::Random << 3 << 1 << true << 0 << false << false << QList<double>{0.1, 0.2, 0.9} << 3;
        // With two items and current 2, 0.9 and 0.6 both give 2 and are passed over; 0.3 gives 1.
        QTest::newRow("random, redraws the current item of 2")
            << PlayMode::Random << 2 << 2 << false << 0 << false << true << QList<double>{0.9, 0.6, 0.3} << 1;
        // With a single item, 0.7 gives 1, which is accepted even though it is the current item.
        QTest::newRow("random, one item is always itself")
            << PlayMode::Random << 1 << 1 << false << 0 << false << true << QList<double>{0.7} << 1;
        // The draw 0.9 of 3 gives 3 with backward set, as it would without.
        QTest::newRow("random ignores backward")
            << PlayMode::Random << 3 << 2 << false << 0 << true << true << QList<double>{0.9} << 3;
    }

    void choosesTheItem()
    {
        QFETCH(PlayMode, mode);
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(bool, hold);
        QFETCH(int, pending);
        QFETCH(bool, backward);
        QFETCH(bool, navigate);
        QFETCH(QList<double>, draws);
        QFETCH(int, expected);

        SequencerRig rig(count, draws);
        rig.host.mode = mode;
        rig.playList.setCurrent(current);
        // Zero means no pending item, since items start at 1.
        if (pending != 0)
            rig.sequencer.playNext(pending);
        rig.sequencer.holdCurrentItem(hold);

        // One call must load exactly one file, mark it on the host, leave the player playing, set
        // the sequencer running, enable the timer once and show no box.
        rig.sequencer.PlayTheFile(backward, navigate);

        QCOMPARE(rig.playList.current(), expected);
        QCOMPARE(rig.player.loads, QStringList{rig.path(expected)});
        QCOMPARE(rig.host.marked, QStringList{rig.path(expected)});
        QCOMPARE(rig.player.State(), int(Player::Playing));
        QVERIFY(rig.sequencer.isRunning());
        QCOMPARE(rig.host.timerEnables, 1);
        QVERIFY(rig.boxes.shown.isEmpty());
        // The hold and the pending item are spent: in order, the next turn moves on.
        if (mode == PlayMode::InOrder) {
            rig.sequencer.PlayTheFile(false, false);
            // The item after expected, wrapping: expected 3 of 3 gives 3 % 3 + 1 = 1.
            QCOMPARE(rig.playList.current(), expected % count + 1);
        }
    }

    // Each section says whether the one before ran out by itself or a
    // command moved on, also across a load in the background.
    void sectionsTellWhetherTheyFollowASeam()
    {
        SequencerRig rig(3);
        // Each load then waits for finishLoad, so a seam recorded across the wait must still
        // belong to the call that asked for it.
        rig.player.loadsInBackground = true;
        rig.sequencer.PlayTheFile(false, false); // a start
        rig.player.finishLoad();
        rig.player.endStream(); // the section runs out
        rig.player.finishLoad();
        rig.sequencer.PlayTheFile(false, true); // Next
        rig.player.finishLoad();
        rig.player.endStream();
        rig.player.finishLoad();
        // A seam is true for a section that follows one that ran out, false for the first start
        // and for one started by Next.
        QCOMPARE(rig.host.seams, (QList<bool>{false, true, false, true}));
    }

    void randomNeverPlaysAFileTwiceInARow_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two files") << 2;
        QTest::newRow("three files") << 3;
    }

    // With the system random source no item repeats across 300 turns and every item comes up more
    // than 50 times; two items must strictly alternate, 150 each, and three average about 100
    // each.
    void randomNeverPlaysAFileTwiceInARow()
    {
        QFETCH(int, count);
        SequencerRig rig(count);
        SystemRandomSource random;
        // A sequencer built on the rig's player, list, boxes and host, but with the system random
        // source in place of the rig's own.
        SectionSequencer sequencer(rig.player, rig.playList, random, rig.boxes, rig.host);
        rig.host.mode = PlayMode::Random;

        QList<int> played{rig.playList.current()};
        for (int turn = 0; turn < 300; ++turn) {
            sequencer.PlayTheFile(false, false);
            QVERIFY(rig.playList.current() != played.last());
            played.append(rig.playList.current());
        }
        for (int item = 1; item <= count; ++item)
            QVERIFY2(played.count(item) > 50, qPrintable(QString::number(item)));
    }

    void generateRandomNumberIsUniform()
    {
        SequencerRig rig(1);
        SystemRandomSource random;
        SectionSequencer sequencer(rig.player, rig.playList, random, rig.boxes, rig.host);

        QCOMPARE(sequencer.GenerateRandomNumber(1), 1);
        // The last number comes up as often as the others.
        int ones = 0;
        const int draws = 20000;
        for (int i = 0; i < draws; ++i) {
            const int r = sequencer.GenerateRandomNumber(2);
            QVERIFY(r == 1 || r == 2);
            ones += r == 1;
        }
        // For n = 2, 20000 draws expect 10000 ones with a standard deviation near 71, so 600
        // allows about eight and a half deviations.
        QVERIFY2(qAbs(ones - draws / 2) < 600, qPrintable(QString::number(ones)));
        // Six counters let the results 1 to 5 index directly, leaving slot 0 unused; 3000 draws
        // over 5 expect 600 each, and each must pass 450.
        QList<int> seen(6, 0);
        for (int i = 0; i < 3000; ++i) {
            const int r = sequencer.GenerateRandomNumber(5);
            QVERIFY(r >= 1 && r <= 5);
            ++seen[r];
        }
        for (int r = 1; r <= 5; ++r)
            QVERIFY(seen[r] > 450);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void generateRandomNumberTrapsAnEmptyRange()
    {
        SequencerRig rig(1);
        // A range of zero returns 0 and is reported through one error box from module Main.
        QCOMPARE(rig.sequencer.GenerateRandomNumber(0), 0);
        QCOMPARE(rig.boxes.errors(),
                 QStringList{errorBox("Invalid procedure call or argument", "Main", "GenerateRandomNumber", 100)});
    }

    void sectionArithmetic_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("randomStart");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("sectionEnd");

        // A duration of 127 s makes floor(d + 1) a power of two, so the
        // random starts below are drawn exactly.
        QTest::newRow("section fits behind the start") << 127.0 << 42.7 << "10" << 42.7 << 53;
        // 42.5 + 10 = 52.5 rounds half to even to 52, while 42.7 + 10 = 52.7 gives 53.
        QTest::newRow("end rounds half to even") << 127.0 << 42.5 << "10" << 42.5 << 52;
        // 95.3 + 10 overruns 100, so the start moves back to 100 - 10 = 90 and the section ends at
        // the file's end.
        QTest::newRow("too close to the end: moved back") << 100.0 << 95.3 << "10" << 90.0 << 100;
        // A 6 s file cannot hold 10 s: the start becomes 0 and the end 6.
        QTest::newRow("file shorter than the section") << 6.0 << 3.0 << "10" << 0.0 << 6;
        // floor(101.5) = 101 makes a start of 100.9, past 100.5; it moves back to 90.5 and the end
        // 100.5 rounds half to even to 100.
        QTest::newRow("start drawn past the end") << 100.5 << 100.9 << "10" << 90.5 << 100;
        // 95 + 10 passes 100.6, so the start becomes 90.6 and the end 100.6 rounds up to 101,
        // beyond the file.
        QTest::newRow("end rounded past the file") << 100.6 << 95.0 << "10" << 90.6 << 101;
        // The seconds text is rounded half to even to a whole number: 7.5 gives 8, 6.5 gives 6.
        QTest::newRow("7.5 seconds play 8") << 127.0 << 10.0 << "7.5" << 10.0 << 18;
        QTest::newRow("6.5 seconds play 6") << 127.0 << 10.0 << "6.5" << 10.0 << 16;
        QTest::newRow("0 seconds") << 127.0 << 10.0 << "0" << 10.0 << 10;
        // Negative seconds put the end before the start: 10 - 5 = 5.
        QTest::newRow("negative seconds") << 127.0 << 10.0 << "-5" << 10.0 << 5;
        QTest::newRow("blanks around the number") << 127.0 << 10.0 << " 12 " << 10.0 << 22;
    }

    void sectionArithmetic()
    {
        QFETCH(double, duration);
        QFETCH(double, randomStart);
        QFETCH(QString, seconds);
        QFETCH(double, start);
        QFETCH(int, sectionEnd);

        // The draw is the start divided by floor(duration + 1), so a sequencer multiplying back
        // gets randomStart again.
        SequencerRig rig(1, {randomStart / std::floor(duration + 1.0)}, duration);
        rig.host.seconds = seconds;
        rig.sequencer.PlayTheFile(false, false);

        QVERIFY2(qAbs(rig.player.Position() - start) < 1e-9,
                 qPrintable(QString::number(rig.player.Position(), 'f', 12)));
        QCOMPARE(rig.sequencer.sectionEnd(), sectionEnd);
        // The player is given the section end as its one stop time and asked to play once.
        QCOMPARE(rig.player.stops, QList<double>{double(sectionEnd)});
        QCOMPARE(rig.player.plays, 1);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void messagesEndTheCall_data()
    {
        QTest::addColumn<QStringList>("entries"); // "" for an empty text, "*" for an existing file
        QTest::addColumn<QString>("message");

        QTest::newRow("empty play list") << QStringList{} << "No files added.";
        QTest::newRow("current item without text") << QStringList{""} << "You must open or select a file first.";
        // The named file is never created, so its path does not exist.
        QTest::newRow("missing file") << QStringList{"gone.mp3"} << "File selected does not exists.";
        // The file is created, empty, under a name with a leading dot, yet is refused like a
        // missing one.
        QTest::newRow("hidden file") << QStringList{".hidden.mp3"} << "File selected does not exists.";
        // A directory created under an .mp3 name is refused as well.
        QTest::newRow("folder") << QStringList{"folder.mp3/"} << "File selected does not exists.";
    }

    void messagesEndTheCall()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);

        // An empty rig, so the entries made below are the whole list.
        SequencerRig rig(0);
        QStringList items;
        for (const QString &e : entries) {
            if (e.isEmpty()) {
                items.append(QString());
                continue;
            }
            const QString p = rig.dir.filePath(e);
            if (e.endsWith(QLatin1Char('/')))
                QDir().mkpath(p);
            else if (e.startsWith(QLatin1Char('.')))
                QFile(p).open(QIODevice::WriteOnly);
            items.append(p);
        }
        rig.playList.replace(items);
        rig.sequencer.holdCurrentItem(false);

        rig.sequencer.PlayTheFile(false, false);

        // Each case ends with its one message box and nothing else: no error box, no load, not
        // running, timer untouched, nothing marked.
        QCOMPARE(rig.boxes.messages(), QStringList{message});
        QVERIFY(rig.boxes.errors().isEmpty());
        QVERIFY(rig.player.loads.isEmpty());
        QVERIFY(!rig.sequencer.isRunning());
        QCOMPARE(rig.host.timerEnables, 0);
        QVERIFY(rig.host.marked.isEmpty());
    }

    void nextMovesOnFromAMissingFile()
    {
        SequencerRig rig(3);
        // Item 2's file is removed so Next from item 1 lands on a missing file.
        QFile::remove(rig.path(2));
        rig.sequencer.holdCurrentItem(false);

        rig.sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.boxes.messages(), QStringList{"File selected does not exists."});
        // The list still moves onto the missing item, so the second Next goes past it to item 3.
        QCOMPARE(rig.playList.current(), 2);
        rig.sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.player.loads, QStringList{rig.path(3)});
    }

    void badSecondsTextStartsNoSection_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("description");
        QTest::newRow("empty") << ""
                               << "Type mismatch";
        QTest::newRow("not a number") << "ten"
                                      << "Type mismatch";
        // The seconds must fit a signed 16-bit range, -32768 to 32767; one past either end
        // overflows.
        QTest::newRow("above 16 bits") << "32768"
                                       << "Overflow";
        QTest::newRow("below 16 bits") << "-32769"
                                       << "Overflow";
    }

    void badSecondsTextStartsNoSection()
    {
        QFETCH(QString, seconds);
        QFETCH(QString, description);

        SequencerRig rig(3);
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.player.loads.size(), 1);
        const int sectionEnd = rig.sequencer.sectionEnd();

        rig.host.seconds = seconds;
        // Every tick from here would end the section if the seconds text could be read.
        rig.player.advance(100.0); // past the section end
        for (int tick = 0; tick < 5; ++tick)
            rig.sequencer.tmrTimer_Timer();

        // Expected as reported from Form1's PlayTheFile at the line where the seconds text is
        // first used.
        const QString box = errorBox(description, "Form1", "PlayTheFile", SectionSequencer::SecondsFirstUsedAt);
        QCOMPARE(rig.boxes.errors(), QStringList{box});
        // The section keeps playing untouched: no load, no stop, same item and section end.
        QCOMPARE(rig.player.loads.size(), 1);
        QCOMPARE(rig.player.State(), int(Player::Playing));
        QCOMPARE(rig.player.stopsPlaying, 0);
        QCOMPARE(rig.playList.current(), 1);
        QCOMPARE(rig.sequencer.sectionEnd(), sectionEnd);

        // Reported again once the text changed (still bad) or a command came.
        rig.sequencer.secondsTextChanged();
        rig.sequencer.tmrTimer_Timer();
        rig.sequencer.tmrTimer_Timer();
        // Five ticks gave one box; after the text changes, two more ticks give only one more.
        QCOMPARE(rig.boxes.errors(), (QStringList{box, box}));
        rig.sequencer.transportCommandGiven();
        rig.sequencer.PlayTheFile(false, true);
        // A transport command lets Next report a third box, and still nothing loads.
        QCOMPARE(rig.boxes.errors(), (QStringList{box, box, box}));
        QCOMPARE(rig.player.loads.size(), 1);

        // A good text starts the next section at the next tick.
        rig.host.seconds = QStringLiteral("10");
        rig.sequencer.secondsTextChanged();
        rig.sequencer.tmrTimer_Timer();
        // The overdue section ends on this tick and item 2 loads, with no message box.
        QCOMPARE(rig.player.loads, (QStringList{rig.path(1), rig.path(2)}));
        QCOMPARE(rig.boxes.errors().size(), 3);
        QVERIFY(rig.boxes.messages().isEmpty());
    }

    void tickEndsTheSection_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<double>("played");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("next");

        // Start drawn at 0, so the section runs from 0 to the seconds.
        QTest::newRow("before the section end") << 100.0 << "10" << 9.9 << false << false;
        // The section ends once the position reaches its end, not only past it.
        QTest::newRow("at the section end") << 100.0 << "10" << 10.0 << false << true;
        QTest::newRow("0 seconds: the next tick") << 100.0 << "0" << 0.0 << false << true;
        // An end of 0 or -3 is already reached at position 0.
        QTest::newRow("negative seconds: the next tick") << 100.0 << "-3" << 0.0 << false << true;
        // A 6.6 s file gets start 0 and end round(6.6) = 7, which the position never reaches; only
        // the ended stream lets the tick move on.
        QTest::newRow("end rounded past the file, stream ended") << 6.6 << "10" << 6.6 << true << true;
        QTest::newRow("end rounded past the file, not ended yet") << 6.6 << "10" << 6.6 << false << false;
        // A file of no length whose stream ended loads nothing further.
        QTest::newRow("unplayable file rests") << 0.0 << "10" << 0.0 << true << false;
    }

    void tickEndsTheSection()
    {
        QFETCH(double, duration);
        QFETCH(QString, seconds);
        QFETCH(double, played);
        QFETCH(bool, ended);
        QFETCH(bool, next);

        SequencerRig rig(2, {0.0}, duration);
        rig.host.seconds = seconds;
        // The hold makes the first call play item 1, so a move on is the second load.
        rig.sequencer.holdCurrentItem(true);
        rig.sequencer.PlayTheFile(false, false);
        rig.player.advance(played);
        if (ended) {
            // Noticed by the tick alone: no handler.
            rig.player.setEvents({});
            rig.player.endStream();
        }
        rig.sequencer.tmrTimer_Timer();

        QCOMPARE(rig.player.loads.size(), next ? 2 : 1);
        QVERIFY(rig.boxes.shown.isEmpty());
    }

    void endOfStreamEndsTheSectionAtOnce()
    {
        // Draw 95/101 with floor(101.6) = 101 gives start 95; 95 + 10 passes 100.6, so the start
        // becomes 90.6 and the end round(100.6) = 101, beyond the file.
        SequencerRig rig(2, {95.0 / 101.0}, 100.6);
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.sequencer.sectionEnd(), 101);
        rig.player.advance(100.0); // the last of the file: 100.6 s, never 101
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), 1);

        // The end of the stream alone loads item 2, without waiting for a tick.
        rig.player.endStream();
        QCOMPARE(rig.player.loads, (QStringList{rig.path(1), rig.path(2)}));
    }

    void emptiedPlayListIsReportedOnce()
    {
        SequencerRig rig(2);
        rig.sequencer.PlayTheFile(false, false);
        const QStringList files = rig.playList.items();
        rig.playList.replace({}); // a rebuild emptied it while the section played
        rig.player.endStream();
        // Two ticks on an empty list show one message.
        rig.sequencer.tmrTimer_Timer();
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.boxes.messages(), QStringList{QStringLiteral("No files added.")});

        // Files again: the next tick plays on by itself.
        rig.playList.replace(files);
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), 2);

        // Empty once more: reported again, and a transport command lets it say so once more.
        rig.playList.replace({});
        rig.player.endStream();
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.boxes.messages().size(), 2);
        rig.sequencer.transportCommandGiven();
        // After a transport command the empty list is reported once more.
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.boxes.messages().size(), 3);
    }

    void noSectionStartsWhileABoxIsOpen()
    {
        SequencerRig rig(3);
        rig.host.seconds = QStringLiteral("0"); // every tick ends the section
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.player.loads.size(), 1);

        // A box of some other command, with the section timer and the end of
        // the stream firing while it is open.
        int loadsWhileOpen = -1;
        // Runs while the box is open: a tick and an end of stream, each of which would otherwise
        // end the zero-second section.
        rig.boxes.whileOpen = [&] {
            rig.sequencer.tmrTimer_Timer();
            rig.player.endStream();
            loadsWhileOpen = int(rig.player.loads.size());
        };
        rig.boxes.message(QStringLiteral("Please start playing first."));
        QCOMPARE(loadsWhileOpen, 1);

        rig.boxes.whileOpen = {};
        rig.sequencer.tmrTimer_Timer();
        // Once the box closes, the next tick ends the section and loads item 2.
        QCOMPARE(rig.player.loads.size(), 2);
    }

    void tickDuringASectionStartDoesNotNest()
    {
        SequencerRig rig(3);
        rig.host.seconds = QStringLiteral("0");
        // A tick inside the start, with seconds at 0, would end the new section at once; it must
        // not load a second file.
        rig.host.whenStarted = [&] { rig.sequencer.tmrTimer_Timer(); };
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.player.loads.size(), 1);
        rig.host.whenStarted = {};
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), 2);
    }

    void boxInsideASectionStartDoesNotNest()
    {
        SequencerRig rig(3);
        rig.host.seconds = QStringLiteral("0");
        // Marking the file shows an error box, during which time passes.
        rig.host.whenStarted = [&] { rig.boxes.errorBox(QStringLiteral("Subscript out of range")); };
        // While the box shown during marking is open, the tick and end of stream fire.
        rig.boxes.whileOpen = [&] {
            rig.sequencer.tmrTimer_Timer();
            rig.player.endStream();
        };
        rig.sequencer.PlayTheFile(false, false);
        // Still one load and one mark: nothing nested inside the start.
        QCOMPARE(rig.player.loads.size(), 1);
        QCOMPARE(rig.host.marked.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSequencer)
#include "test_sequencer.moc"
