#include "SectionSequencer.h"

#include "PathHash.h"
#include "PlayList.h"
#include "Player.h"
#include "RandomSource.h"
#include "Round.h"
#include "SectionPlan.h"
#include "StartChooser.h"
#include "files/FileChecks.h"
#include "settings/NumberConversion.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <utility>

namespace {

const QString Module = QStringLiteral("Form1");

class Reentry
{
public:
    explicit Reentry(bool &flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~Reentry() { m_flag = m_was; }
    Reentry(const Reentry &) = delete;
    Reentry &operator=(const Reentry &) = delete;

private:
    bool &m_flag;
    // A chooser may answer within the call that asked it.
    bool m_was;
};

}

bool SectionSequencer::Basis::operator==(const Basis &o) const
{
    return count == o.count && current == o.current && currentPath == o.currentPath && mode == o.mode
        && seconds == o.seconds && hold == o.hold && pending == o.pending && round == o.round && history == o.history;
}

SectionSequencer::SectionSequencer(Player &player, PlayList &playList, RandomSource &random, MessageBoxes &boxes,
                                   SequencerHost &host)
    : m_player(player)
    , m_playList(playList)
    , m_random(random)
    , m_boxes(boxes)
    , m_host(host)
    , m_ownRound(std::make_unique<Round>(playList))
    , m_round(m_ownRound.get())
{
    // The end of the stream ends the section at once, also when the section
    // end was rounded past the end of the file.
    m_player.setEvents({[this] { tmrTimer_Timer(); }, [this] { onLoaded(); }, [this] { onPrepared(); }});
}

SectionSequencer::~SectionSequencer()
{
    cancelChoice();
    if (m_prepared && m_prepared->ticket && m_chooser)
        m_chooser->cancel(m_prepared->ticket);
    m_player.setEvents({});
}

void SectionSequencer::PlayTheFile(bool Backward, bool Navigate)
{
    // Whether this turn follows a section that ran out by itself, or a command.
    m_turnFollowsSeam = std::exchange(m_seamTurn, false);
    Reentry reentry(m_inPlayTheFile);
    // Each file that cannot be played counts as a section that ended at
    // once: the next choice follows, as at the end of a section.
    for (Outcome outcome = Outcome::TryNext; outcome == Outcome::TryNext; Backward = Navigate = false) {
        ErrorTrap trap(m_boxes, Module, QStringLiteral("PlayTheFile"));

        if (trap.test(100, [&] { return m_playList.isEmpty(); })) {
            trap.step(102, [&] { m_boxes.message(QLatin1String(NoFilesAdded)); });
            return;
        }
        int seconds = 0;
        if (!readSeconds(trap, seconds))
            return;
        if (trap.test(104, [&] { return Navigate; }))
            trap.step(106, [&] { m_state.HoldCurrentItem = false; });
        // A start still being chosen is dropped with its file, as a load is.
        cancelChoice();
        if (takePrepared(trap, Backward))
            return;

        chooseItem(trap, Backward);

        trap.step(132, [&] { m_state.HoldCurrentItem = false; });
        QString path;
        trap.step(134, [&] { path = m_playList.item(m_playList.current()); });
        if (trap.test(136, [&] { return path.isEmpty(); })) {
            trap.step(138, [&] { m_boxes.message(QLatin1String(NoFileSelected)); });
            return;
        }
        if (trap.test(140, [&] { return !isNormalFile(path); })) {
            passOver(m_playList.current(), path);
            trap.step(142, [&] { m_boxes.message(QLatin1String(FileMissing)); });
            return;
        }
        trap.step(144, [&] { m_state.IsPlaying = true; });
        trap.step(146, [&] { m_player.setFileName(path); });
        if (m_player.isLoading()) {
            // The section starts once the file is loaded (onLoaded).
            m_waiting = true;
            m_waitingSeconds = seconds;
            return;
        }
        outcome = startSection(trap, path, seconds);
    }
}

// Checked before anything changes, so a bad text starts no section and the
// run goes on with what plays; the box comes once, not at every tick.
bool SectionSequencer::readSeconds(ErrorTrap &trap, int &seconds)
{
    try {
        seconds = NumberConversion::toInt16(m_host.secondsText());
        return true;
    } catch (const std::exception &e) {
        if (!m_secondsErrorShown) {
            m_secondsErrorShown = true;
            trap.fail(SecondsFirstUsedAt, QString::fromUtf8(e.what()));
        }
        return false;
    }
}

void SectionSequencer::chooseItem(ErrorTrap &trap, bool Backward)
{
    m_again.reset();
    if (trap.test(108, [&] { return m_state.PendingItem != 0; })) {
        trap.step(110, [&] { m_playList.setCurrent(m_state.PendingItem); });
        trap.step(112, [&] { m_state.PendingItem = 0; });
    } else if (trap.test(114, [&] { return m_host.playMode() == PlayMode::Random; })) {
        // The draw leaves out the current item itself (the redraws of 118
        // and 120), and every file heard this round.
        int r = 0;
        trap.step(116, [&] { r = randomChoice(Backward); });
        trap.step(122, [&] { m_playList.setCurrent(r); });
    } else if (trap.test(124, [&] {
                   return m_host.playMode() == PlayMode::InOrder && !m_state.HoldCurrentItem;
               })) {
        const int count = m_playList.count();
        const int current = m_playList.current();
        if (trap.test(126, [&] { return Backward; }))
            trap.step(128, [&] { m_playList.setCurrent(current > 1 ? current - 1 : count); });
        else
            trap.step(130, [&] { m_playList.setCurrent(current < count ? current + 1 : 1); });
    }
}

int SectionSequencer::randomChoice(bool Backward)
{
    const int at = m_history.current();
    std::optional<SectionHistory::Step> step = m_history.nearest(m_playList, at, Backward);
    // Nothing heard before it: the one heard last, again.
    if (!step && Backward)
        step = m_history.at(m_playList, at);
    if (step) {
        m_again = step;
        return step->position;
    }
    return m_round->draw([this](int n) { return GenerateRandomNumber(n); }, m_playList.current());
}

SectionSequencer::Outcome SectionSequencer::startSection(ErrorTrap &trap, const QString &path, int seconds)
{
    if (m_player.isUnplayable()) {
        passOver(m_playList.current(), path);
        if (!everyFileFailed(path) && !choiceStaysOn())
            return Outcome::TryNext;
        stopRun();
        return Outcome::Stopped;
    }
    m_failedInARow.clear();

    double d = 0.0;
    const std::optional<SectionHistory::Step> again = std::exchange(m_again, std::nullopt);
    trap.step(148, [&] {
        if (again) {
            d = m_player.duration();
            m_player.setPosition(again->start);
            return;
        }
        const double u = m_random.uniform();
        d = m_player.duration();
        m_player.setPosition(SectionPlan::drawnStart(d, u));
    });
    if (!again && m_chooser) {
        // The section starts once the chooser answers (onStartChosen).
        m_waiting = true;
        m_waitingSeconds = seconds;
        m_choosing = true;
        m_choosingPath = path;
        const StartChooser::Request request{path, d, seconds, SectionPlan::chosen(d, m_player.Position(), seconds).start,
                                            StartChooser::CommandWaitMs};
        const quint64 ticket =
            m_chooser->choose(request, redraw(d, seconds), [this](double start) { onStartChosen(start); });
        if (m_choosing)
            m_choiceTicket = ticket;
        return Outcome::Started;
    }
    return finishSection(trap, path, seconds, d, again);
}

SectionSequencer::Outcome SectionSequencer::finishSection(ErrorTrap &trap, const QString &path, int seconds, double d,
                                                          const std::optional<SectionHistory::Step> &again)
{
    // A section heard again keeps its start.
    if (!again
        && trap.test(SecondsFirstUsedAt, [&] { return SectionPlan::runsPastEnd(d, m_player.Position(), seconds); })) {
        trap.step(152, [&] { m_player.setPosition(SectionPlan::fittedStart(d, seconds)); });
        if (trap.test(154, [&] { return m_player.Position() < 0.0; }))
            trap.step(156, [&] { m_player.setPosition(0.0); });
    }
    m_sectionStart = m_player.Position();
    trap.step(158, [&] { m_state.SectionEnd = SectionPlan::sectionEnd(m_sectionStart, seconds); });
    if (trap.test(160, [&] { return SectionPlan::endsPastFile(m_state.SectionEnd, d); }))
        trap.step(162, [&] { m_state.SectionEnd = SectionPlan::endOfFile(d); });
    trap.step(164, [&] { m_player.setStopPosition(m_state.SectionEnd); });
    // A pause given while the file loaded holds, as it would after the start.
    trap.step(166, [&] {
        if (m_player.State() != Player::Paused)
            m_player.Play();
    });
    trap.step(168, [&] { m_host.enableSectionTimer(); });
    sectionHeard(path, m_sectionStart, again ? again->index : -1);
    trap.step(170, [&] { m_host.onSectionStarted(path, m_turnFollowsSeam); });
    prepareNext();
    return Outcome::Started;
}

void SectionSequencer::onStartChosen(double start)
{
    if (!m_choosing)
        return;
    m_choosing = false;
    m_choiceTicket = 0;
    m_waiting = false;
    // Stopped meanwhile: the section is not started.
    if (!m_state.IsPlaying)
        return;
    Reentry reentry(m_inPlayTheFile);
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PlayTheFile"));
    double d = 0.0;
    trap.step(148, [&] {
        d = m_player.duration();
        m_player.setPosition(start);
    });
    finishSection(trap, m_choosingPath, m_waitingSeconds, d, std::nullopt);
}

void SectionSequencer::cancelChoice()
{
    if (!m_choosing)
        return;
    m_choosing = false;
    m_waiting = false;
    if (m_choiceTicket && m_chooser)
        m_chooser->cancel(m_choiceTicket);
    m_choiceTicket = 0;
}

std::function<double()> SectionSequencer::redraw(double d, int seconds)
{
    return [this, d, seconds] { return SectionPlan::make(d, m_random.uniform(), seconds).start; };
}

void SectionSequencer::sectionHeard(const QString &path, double start, int historyIndex)
{
    const int position = m_playList.current();
    m_round->markHeard(position, path);
    if (historyIndex >= 0)
        m_history.moveTo(historyIndex);
    else
        m_history.heard(pathHash(path), position, start);
}

void SectionSequencer::passOver(int position, const QString &path)
{
    m_round->markHeard(position, path);
}

void SectionSequencer::onLoaded()
{
    if (!m_waiting || m_inPlayTheFile || m_choosing || (m_prepared && m_prepared->startWhenReady))
        return;
    m_waiting = false;
    // Stopped while the file loaded: the section is not started.
    if (!m_state.IsPlaying)
        return;
    Outcome outcome = Outcome::Started;
    {
        Reentry reentry(m_inPlayTheFile);
        ErrorTrap trap(m_boxes, Module, QStringLiteral("PlayTheFile"));
        outcome = startSection(trap, m_player.fileName(), m_waitingSeconds);
    }
    if (outcome == Outcome::TryNext)
        PlayTheFile(false, false);
}

bool SectionSequencer::everyFileFailed(const QString &path)
{
    m_failedInARow.insert(path);
    const PathTable &items = m_playList.texts();
    if (m_failedInARow.size() < m_playList.count()) {
        // Quick answer for a list without duplicates; the full look below
        // only once as many files failed as the list holds entries.
        QSet<QByteArrayView> distinct;
        distinct.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            distinct.insert(items.utf8At(i));
        if (distinct.size() > m_failedInARow.size())
            return false;
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!m_failedInARow.contains(items.at(i)))
            return false;
    return true;
}

// With neither option the choice never moves off the file that failed: no
// other file of the play list can come.
bool SectionSequencer::choiceStaysOn() const
{
    return m_host.playMode() == PlayMode::Neither;
}

void SectionSequencer::stopRun()
{
    cancelChoice();
    m_failedInARow.clear();
    m_waiting = false;
    m_again.reset();
    dropPrepared();
    m_state.IsPlaying = false;
    m_player.StopPlaying();
    if (m_runStopped)
        m_runStopped();
    m_boxes.message(QLatin1String(NothingPlayable));
}

void SectionSequencer::playNext(int position)
{
    m_state.HoldCurrentItem = true;
    m_state.PendingItem = position;
}

int SectionSequencer::GenerateRandomNumber(int n)
{
    ErrorTrap trap(m_boxes, QStringLiteral("Main"), QStringLiteral("GenerateRandomNumber"));
    int r = 0;
    trap.step(100, [&] {
        if (n < 1)
            throw TrapError("Invalid procedure call or argument");
        r = m_random.wholeNumber(n);
    });
    return r;
}

void SectionSequencer::tmrTimer_Timer()
{
    // No section starts inside another, nor behind an open box (the
    // prepared one would follow by itself at the seam, so it goes until the
    // box is closed), nor while the next one's file loads.
    if (m_inPlayTheFile)
        return;
    if (m_boxes.isShowing()) {
        if (m_prepared && !m_prepared->startWhenReady) {
            dropPrepared();
            m_prepareAfterBox = true;
        }
        return;
    }
    if (m_prepareAfterBox) {
        m_prepareAfterBox = false;
        if (!m_player.hasEnded())
            prepareNext();
    }
    checkPrepared();
    // A load or a preparation that ended while a box was open inside a
    // turn was not acted on then; it is now.
    if (m_waiting && m_prepared && m_prepared->startWhenReady && !m_prepared->planned
        && m_player.preparedStatus() != Player::Prepared::Loading)
        onPrepared();
    else if (m_waiting && !(m_prepared && m_prepared->startWhenReady) && !m_player.isLoading())
        onLoaded();
    if (m_waiting)
        return;
    // A play list emptied while a section played would say "No files added."
    // at every tick; once is enough, and sections go on by themselves when a
    // rebuild brings files again.
    if (!m_playList.isEmpty())
        m_emptyPlayListReported = false;
    else if (m_emptyPlayListReported)
        return;
    if (m_player.duration() == 0.0)
        return;
    if (m_player.Position() >= m_state.SectionEnd || m_player.hasEnded()) {
        m_emptyPlayListReported = m_playList.isEmpty();
        m_seamTurn = true;
        PlayTheFile(false, false);
    }
}

void SectionSequencer::sectionStalled()
{
    if (m_inPlayTheFile)
        return;
    dropPrepared();
    m_waiting = false;
    m_seamTurn = true;
    PlayTheFile(false, false);
}

void SectionSequencer::secondsTextChanged()
{
    m_secondsErrorShown = false;
    checkPrepared();
}

void SectionSequencer::transportCommandGiven()
{
    m_secondsErrorShown = false;
    m_emptyPlayListReported = false;
}

SectionSequencer::Basis SectionSequencer::basis() const
{
    Basis b;
    b.count = m_playList.count();
    b.current = m_playList.current();
    b.currentPath = m_playList.item(b.current);
    b.mode = m_host.playMode();
    b.seconds = m_host.secondsText();
    b.hold = m_state.HoldCurrentItem;
    b.pending = m_state.PendingItem;
    b.round = m_round->version();
    b.history = m_history.version();
    return b;
}

// What a section end moves to from `from`, by the same rules as chooseItem
// with nothing pending or held.
SectionSequencer::Choice SectionSequencer::following(int from, int historyFrom)
{
    const int count = m_playList.count();
    switch (m_host.playMode()) {
    case PlayMode::Random:
        if (const std::optional<SectionHistory::Step> step = m_history.nearest(m_playList, historyFrom, false))
            return {step->position, step->start, step->index};
        return {m_round->draw([this](int n) { return GenerateRandomNumber(n); }, from), std::nullopt, -1};
    case PlayMode::InOrder:
        return {from < count ? from + 1 : 1, std::nullopt, -1};
    case PlayMode::Neither:
        break;
    }
    return {from, std::nullopt, -1};
}

void SectionSequencer::prepareNext()
{
    dropPrepared();
    if (!m_player.canPrepareNext() || !m_state.IsPlaying || m_state.PendingItem != 0 || m_state.HoldCurrentItem
        || m_playList.isEmpty())
        return;
    m_prepared = Prepared();
    m_prepared->basis = basis();
    prepareFrom(m_playList.current(), m_history.current());
}

void SectionSequencer::prepareFrom(int from, int historyFrom)
{
    const Choice choice = following(from, historyFrom);
    m_prepared->chosen = choice.item;
    m_prepared->again = choice.start;
    m_prepared->historyIndex = choice.historyIndex;
    m_prepared->path = m_playList.item(m_prepared->chosen);
    // A gone file is left to the section end, which says so as ever.
    if (m_prepared->path.isEmpty() || !isNormalFile(m_prepared->path)) {
        dropPrepared();
        return;
    }
    m_player.prepareNext(m_prepared->path);
}

void SectionSequencer::onPrepared()
{
    if (!m_prepared)
        return;
    if (m_player.preparedStatus() == Player::Prepared::Unplayable) {
        // Counts as a section that ended at once: the choice after it follows.
        const bool waited = m_prepared->startWhenReady;
        passOver(m_prepared->chosen, m_prepared->path);
        m_prepared->basis.round = m_round->version();
        if (everyFileFailed(m_prepared->path) || choiceStaysOn()) {
            // While a section plays, its end finds the same.
            if (waited)
                stopRun();
            else
                dropPrepared();
            return;
        }
        prepareFrom(m_prepared->chosen, m_prepared->historyIndex >= 0 ? m_prepared->historyIndex : m_history.current());
        if (!m_prepared && waited && !m_inPlayTheFile)
            PlayTheFile(false, false);
        return;
    }
    if (m_player.preparedStatus() != Player::Prepared::Loaded)
        return;
    try {
        m_prepared->seconds = NumberConversion::toInt16(m_prepared->basis.seconds);
    } catch (const std::exception &) {
        // The section end shows the box, at its time.
        dropPrepared();
        return;
    }
    const int seconds = m_prepared->seconds;
    const double d = m_prepared->duration = m_player.preparedDuration();
    if (m_prepared->again) {
        planPrepared(*m_prepared->again);
        return;
    }
    const double drawn = SectionPlan::make(d, m_random.uniform(), seconds).start;
    if (!m_chooser) {
        planPrepared(drawn);
        return;
    }
    // Chosen while this section plays; by the margin before its end at the latest.
    const double left = m_state.SectionEnd - m_player.Position() - ChoiceMarginSeconds;
    const int waitMs = qMax(StartChooser::CommandWaitMs, int(qMin(left, 3600.0) * 1000.0));
    m_prepared->choosing = true;
    const quint64 ticket = m_chooser->choose({m_prepared->path, d, seconds, drawn, waitMs}, redraw(d, seconds),
                                             [this](double start) { onPreparedStartChosen(start); });
    if (m_prepared && m_prepared->choosing)
        m_prepared->ticket = ticket;
}

void SectionSequencer::onPreparedStartChosen(double start)
{
    if (!m_prepared || !m_prepared->choosing)
        return;
    m_prepared->choosing = false;
    m_prepared->ticket = 0;
    planPrepared(start);
}

// A section heard again keeps its start; any other is fitted into the file.
void SectionSequencer::planPrepared(double start)
{
    const double d = m_prepared->duration;
    const int seconds = m_prepared->seconds;
    try {
        const SectionPlan::Plan plan =
            m_prepared->again ? SectionPlan::from(d, start, seconds) : SectionPlan::chosen(d, start, seconds);
        m_player.setPreparedSection(plan.start, plan.end);
        m_prepared->sectionStart = plan.start;
        m_prepared->sectionEnd = plan.end;
        m_prepared->planned = true;
    } catch (const std::exception &) {
        dropPrepared();
        return;
    }
    if (m_prepared->startWhenReady && !m_inPlayTheFile) {
        Reentry reentry(m_inPlayTheFile);
        ErrorTrap trap(m_boxes, Module, QStringLiteral("PlayTheFile"));
        startPrepared(trap);
    }
}

bool SectionSequencer::takePrepared(ErrorTrap &trap, bool Backward)
{
    if (!m_prepared)
        return false;
    // A move still waiting for its file counts as made: this call moves on
    // from there, as it would have after it.
    if (m_prepared->startWhenReady) {
        m_playList.setCurrent(m_prepared->chosen);
        if (m_prepared->historyIndex >= 0)
            m_history.moveTo(m_prepared->historyIndex);
        dropPrepared();
        return false;
    }
    // In order and in random order, Previous moves the other way (back in
    // the list, back in the history); every other call chooses as a section
    // end does.
    const bool backward = Backward && m_host.playMode() != PlayMode::Neither;
    if (backward || !preparedStillHolds()) {
        dropPrepared();
        return false;
    }
    if (!m_prepared->planned) {
        m_prepared->startWhenReady = true;
        m_waiting = true;
        if (m_prepared->choosing && m_prepared->ticket && m_chooser)
            m_chooser->hurry(m_prepared->ticket, StartChooser::CommandWaitMs);
        return true;
    }
    startPrepared(trap);
    return true;
}

void SectionSequencer::startPrepared(ErrorTrap &trap)
{
    const Prepared prepared = *m_prepared;
    m_prepared.reset();
    m_waiting = false;
    m_failedInARow.clear();
    const int step = m_host.playMode() == PlayMode::Random ? 122 : 130;
    trap.step(step, [&] { m_playList.setCurrent(prepared.chosen); });
    trap.step(132, [&] { m_state.HoldCurrentItem = false; });
    trap.step(144, [&] { m_state.IsPlaying = true; });
    trap.step(146, [&] { m_player.playPrepared(); });
    m_sectionStart = prepared.sectionStart;
    trap.step(158, [&] { m_state.SectionEnd = prepared.sectionEnd; });
    trap.step(168, [&] { m_host.enableSectionTimer(); });
    sectionHeard(prepared.path, prepared.sectionStart, prepared.historyIndex);
    trap.step(170, [&] { m_host.onSectionStarted(prepared.path, m_turnFollowsSeam); });
    prepareNext();
}

void SectionSequencer::dropPrepared()
{
    if (!m_prepared)
        return;
    const bool waited = m_prepared->startWhenReady;
    if (m_prepared->choosing && m_prepared->ticket && m_chooser)
        m_chooser->cancel(m_prepared->ticket);
    m_prepared.reset();
    m_player.dropPrepared();
    if (waited)
        m_waiting = false;
}

bool SectionSequencer::preparedStillHolds() const
{
    return m_prepared->basis == basis() && m_playList.item(m_prepared->chosen) == m_prepared->path;
}

// Whatever the prepared choice rests on changed: it is made again, and a
// move that waited for it is made afresh.
void SectionSequencer::checkPrepared()
{
    if (!m_prepared || preparedStillHolds())
        return;
    const bool waited = m_prepared->startWhenReady;
    dropPrepared();
    if (waited && !m_inPlayTheFile)
        PlayTheFile(false, false);
    else
        prepareNext();
}
