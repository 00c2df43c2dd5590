// A start chooser may move each drawn start: the sequencer waits for its
// answer (the section after a command, the prepared one while a section
// plays), applies its own arithmetic (the fit, the end) to the start
// answered, and drops an answer it no longer wants.

#include "SectionPlan.h"
#include "SequencerRig.h"
#include "StartChooser.h"

#include <QtTest>
#include <map>

namespace {

// Answers when the test says so, or at once with `atOnce`.
class ScriptedChooser : public StartChooser
{
public:
    std::optional<double> atOnce;
    std::map<quint64, Request> asked;
    std::map<quint64, Answer> answers;
    std::map<quint64, std::function<double()>> redraws;
    QList<quint64> cancelled;
    QList<std::pair<quint64, int>> hurried;

    quint64 choose(const Request &request, std::function<double()> redraw, Answer answer) override
    {
        if (atOnce) {
            answer(*atOnce);
            return 0;
        }
        const quint64 ticket = ++m_next;
        asked[ticket] = request;
        answers[ticket] = std::move(answer);
        redraws[ticket] = std::move(redraw);
        return ticket;
    }
    void hurry(quint64 ticket, int waitMs) override { hurried.append({ticket, waitMs}); }
    void cancel(quint64 ticket) override
    {
        cancelled.append(ticket);
        answers.erase(ticket);
    }
    void answer(quint64 ticket, double start)
    {
        const Answer a = answers.at(ticket);
        answers.erase(ticket);
        a(start);
    }
    quint64 last() const { return m_next; }

private:
    quint64 m_next = 0;
};

// The chooser outlives the sequencer, as it must.
struct ChooserFirst
{
    ScriptedChooser chooser;
};

struct ChoosingRig : ChooserFirst, SequencerRig
{
    explicit ChoosingRig(int files, QList<double> draws = {0.25}, bool prepares = false)
        : SequencerRig(files, std::move(draws))
    {
        player.prepares = prepares;
        sequencer.useStartChooser(chooser);
    }
};

}

class TestStartChoice : public QObject
{
    Q_OBJECT

private slots:
    // The answer is fitted into the file as a drawn start is, and the end
    // follows from it; nothing starts before the answer.
    void theSectionStartsAtTheStartAnswered_data()
    {
        QTest::addColumn<double>("answered");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("end");

        QTest::newRow("moved forward") << 42.7 << 42.7 << 53;
        QTest::newRow("half rounds to even") << 42.5 << 42.5 << 52;
        QTest::newRow("past where the section fits") << 95.3 << 90.0 << 100;
    }

    void theSectionStartsAtTheStartAnswered()
    {
        QFETCH(double, answered);
        QFETCH(double, start);
        QFETCH(int, end);

        ChoosingRig rig(2, {0.25});
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.chooser.asked.size(), size_t(1));
        const StartChooser::Request request = rig.chooser.asked.at(1);
        QCOMPARE(request.path, rig.path(1));
        QCOMPARE(request.duration, 100.0);
        QCOMPARE(request.seconds, 10);
        QCOMPARE(request.drawn, SectionPlan::make(100.0, 0.25, 10).start);
        QCOMPARE(request.waitMs, StartChooser::CommandWaitMs);
        QCOMPARE(rig.player.plays, 0);
        QVERIFY(rig.host.marked.isEmpty());
        // The section timer finds nothing to end meanwhile.
        rig.sequencer.tmrTimer_Timer();
        QCOMPARE(rig.player.loads.size(), 1);

        rig.chooser.answer(1, answered);
        QCOMPARE(rig.player.Position(), start);
        QCOMPARE(rig.sequencer.sectionStart(), start);
        QCOMPARE(rig.sequencer.sectionEnd(), end);
        QCOMPARE(rig.player.plays, 1);
        QCOMPARE(rig.host.marked, QStringList{rig.path(1)});
    }

    // A redraw is the design's draw and fit with the next random value.
    void aRedrawIsDrawnAndFittedAsTheFirst()
    {
        ChoosingRig rig(2, {0.25, 0.97});
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.chooser.redraws.at(1)(), SectionPlan::make(100.0, 0.97, 10).start);
    }

    // A command while the chooser thinks drops the answer: the new file's
    // start is asked for, the old answer starts nothing.
    void aCommandDropsTheAnswerStillAwaited()
    {
        ChoosingRig rig(3, {0.25});
        rig.sequencer.PlayTheFile(false, false);
        rig.sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.chooser.cancelled, QList<quint64>{1});
        QCOMPARE(rig.chooser.asked.at(2).path, rig.path(2));
        rig.chooser.answer(2, 30.0);
        QCOMPARE(rig.player.fileName(), rig.path(2));
        QCOMPARE(rig.sequencer.sectionStart(), 30.0);
        QCOMPARE(rig.host.marked, QStringList{rig.path(2)});
    }

    // Stopped before the answer: nothing starts.
    void noSectionStartsAfterTheRunEnded()
    {
        ChoosingRig rig(2);
        rig.chooser.atOnce.reset();
        rig.sequencer.PlayTheFile(false, false);
        rig.sequencer.endRun();
        rig.chooser.answer(1, 12.0);
        QCOMPARE(rig.player.plays, 0);
        QVERIFY(rig.host.marked.isEmpty());
    }

    // The prepared section is chosen while this one plays, with room up to
    // the margin before its end; a command that takes it before the answer
    // hurries the chooser, and the section follows once answered.
    void thePreparedSectionWaitsForItsStart()
    {
        ChoosingRig rig(3, {0.25, 0.5}, true);
        rig.chooser.atOnce = 20.0;
        rig.sequencer.PlayTheFile(false, false);
        QCOMPARE(rig.sequencer.sectionStart(), 20.0);
        rig.chooser.atOnce.reset();
        rig.player.finishPrepare();
        QCOMPARE(rig.chooser.asked.size(), size_t(1));
        const quint64 ticket = rig.chooser.last();
        const StartChooser::Request request = rig.chooser.asked.at(ticket);
        QCOMPARE(request.path, rig.path(2));
        // 10 s of section left, less the margin.
        QCOMPARE(request.waitMs, int((10.0 - SectionSequencer::ChoiceMarginSeconds) * 1000));
        QVERIFY(rig.player.preparedSections.isEmpty());

        rig.sequencer.PlayTheFile(false, true);
        QCOMPARE(rig.chooser.hurried, (QList<std::pair<quint64, int>>{{ticket, StartChooser::CommandWaitMs}}));
        QVERIFY(rig.player.preparedPlays.isEmpty());
        rig.chooser.answer(ticket, 97.0);
        QCOMPARE(rig.player.preparedSections.size(), 1);
        QCOMPARE(rig.player.preparedSections[0].start, 90.0);
        QCOMPARE(rig.player.preparedSections[0].stop, 100.0);
        QCOMPARE(rig.player.preparedPlays, QStringList{rig.path(2)});
        QCOMPARE(rig.sequencer.sectionEnd(), 100);
        QCOMPARE(rig.host.marked, (QStringList{rig.path(1), rig.path(2)}));
    }

    // A prepared section dropped (its basis changed) takes its question with it.
    void aDroppedPreparedSectionCancelsItsQuestion()
    {
        ChoosingRig rig(3, {0.25}, true);
        rig.chooser.atOnce = 20.0;
        rig.sequencer.PlayTheFile(false, false);
        rig.chooser.atOnce.reset();
        rig.player.finishPrepare();
        const quint64 ticket = rig.chooser.last();
        rig.host.seconds = QStringLiteral("5");
        rig.sequencer.secondsTextChanged();
        QVERIFY(rig.chooser.cancelled.contains(ticket));
    }

    // A section heard again keeps its start: nobody is asked.
    void aSectionHeardAgainIsNotMoved()
    {
        ChoosingRig rig(3, {0.25, 0.5});
        rig.host.mode = PlayMode::Random;
        rig.chooser.atOnce = 33.0;
        rig.sequencer.PlayTheFile(false, false);
        rig.chooser.atOnce = 44.0;
        rig.sequencer.PlayTheFile(false, true);
        rig.chooser.atOnce = 55.0;
        rig.sequencer.PlayTheFile(true, true);
        QCOMPARE(rig.sequencer.sectionStart(), 33.0);
    }
};

QTEST_GUILESS_MAIN(TestStartChoice)
#include "test_startchoice.moc"
