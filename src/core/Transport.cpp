#include "Transport.h"

#include "CommandGate.h"
#include "Lists.h"
#include "Options.h"
#include "Player.h"
#include "SectionSequencer.h"
#include "VolumeScale.h"
#include "settings/NumberConversion.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <utility>

namespace {
const QString Module = QStringLiteral("Form1");
}

Transport::Transport(Lists &lists, const Options &options, CommandGate &gate, RandomSource &random, MessageBoxes &boxes,
                     Round &round, std::function<qint64()> clock, QObject *parent)
    : QObject(parent)
    , m_lists(lists)
    , m_options(options)
    , m_gate(gate)
    , m_random(random)
    , m_boxes(boxes)
    , m_round(round)
    , m_clock(std::move(clock))
    , m_tmrTimer(this)
{
    m_tmrTimer.setObjectName(QStringLiteral("tmrTimer"));
    m_tmrTimer.setInterval(100);
    connect(&m_tmrTimer, &QTimer::timeout, this, &Transport::tmrTimer_Timer);
    connect(&options, &Options::volumeLevelChanged, this, [this](int level) {
        if (m_player)
            m_player->setVolume(volumeOfLevel(level));
    });
    connect(&options, &Options::secondsTextChanged, this, [this] {
        if (m_sequencer)
            m_sequencer->secondsTextChanged();
    });
}

Transport::~Transport()
{
    m_sequencer.reset();
    m_player.reset();
}

void Transport::setPlayer(std::unique_ptr<Player> player)
{
    m_sequencer.reset();
    m_player = std::move(player);
    if (!m_player)
        return;
    m_player->setVolume(volumeOfLevel(m_options.volumeLevel()));
    m_sequencer = std::make_unique<SectionSequencer>(*m_player, m_lists.playList(), m_random, m_boxes, *this);
    m_sequencer->useRound(m_round);
    if (m_chooser)
        m_sequencer->useStartChooser(*m_chooser);
    // A run that stops by itself shows the stopped state, as Stop would.
    m_sequencer->setRunStoppedHandler([this] { setState(RunState::Stopped); });
    m_player->setOnExact([this] {
        if (m_section.path.isEmpty() || m_player->fileName() != m_section.path)
            return;
        const double correction = m_player->placementCorrection();
        m_section.length = m_player->duration();
        m_section.start = m_sequencer->sectionStart() + correction;
        m_section.end = qMin<double>(m_sequencer->sectionEnd() + correction, m_section.length);
        emit sectionCorrected();
    });
}

// ---- The commands ----

void Transport::whenPlayListReady(const std::function<void()> &command)
{
    if (!m_sequencer)
        return;
    m_gate.run([this, command] {
        // Commands given while the first play list is still being made wait
        // for it, so nobody hears "No files added." about lists with files.
        m_lists.playListWait().run([this, command] {
            m_sequencer->transportCommandGiven();
            command();
            updateSectionTimer();
        });
    });
}

// The caption of the start button says what its press does; it shows the
// run state, so the state decides.
void Transport::startStop()
{
    whenPlayListReady([this] {
        if (m_state == RunState::Stopped)
            start();
        else
            stopNow();
    });
}

void Transport::pauseResume()
{
    whenPlayListReady([this] {
        if (m_state == RunState::Paused)
            resume();
        else
            doPause();
    });
}

void Transport::play()
{
    whenPlayListReady([this] {
        if (m_state == RunState::Stopped)
            start();
        else if (m_state == RunState::Paused)
            resume();
    });
}

void Transport::pause()
{
    whenPlayListReady([this] {
        if (m_state == RunState::Playing)
            doPause();
    });
}

void Transport::playPause()
{
    whenPlayListReady([this] {
        if (m_state == RunState::Stopped)
            start();
        else if (m_state == RunState::Paused)
            resume();
        else
            doPause();
    });
}

void Transport::stop()
{
    whenPlayListReady([this] {
        if (m_state != RunState::Stopped)
            stopNow();
    });
}

void Transport::previous()
{
    whenPlayListReady([this] { move(true, "PushButton6_Click"); });
}

void Transport::next()
{
    whenPlayListReady([this] { move(false, "PushButton7_Click"); });
}

void Transport::playEntry(int position)
{
    if (!m_sequencer || m_lists.fileList().isEmpty() || !m_gate.accepts())
        return;
    // Entry i of the file list is item i of the play list only once a
    // rebuild has finished, so a click during one waits for it.
    m_lists.playListWait().runAfterListWork([this, position] {
        m_sequencer->playNext(position);
        startStop();
    });
}

void Transport::playEntryNow(int position)
{
    if (!m_sequencer)
        return;
    m_lists.playListWait().runAfterListWork([this, position] {
        if (position > m_lists.fileList().count())
            return;
        m_sequencer->playNext(position);
        next();
    });
}

void Transport::holdCurrentItem()
{
    if (m_sequencer)
        m_sequencer->holdCurrentItem();
}

void Transport::halt()
{
    if (m_player && m_player->State() != Player::Stopped)
        m_player->StopPlaying();
}

// ---- The steps of each command ----

void Transport::start()
{
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton1_Click"));
    if (trap.test(102, [&] { return m_sequencer->isRunning(); })) {
        trap.step(104, [&] { m_boxes.message(QLatin1String(StopFirst)); });
        return;
    }
    trap.step(106, [&] { setState(RunState::Playing); });
    trap.step(108, [&] { m_sequencer->PlayTheFile(false, false); });
}

void Transport::stopNow()
{
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton1_Click"));
    trap.step(110, [&] { setState(RunState::Stopped); });
    trap.step(112, [&] { m_player->StopPlaying(); });
    trap.step(114, [&] { m_sequencer->endRun(); });
}

void Transport::doPause()
{
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton4_Click"));
    if (trap.test(102, [&] { return !m_sequencer->isRunning(); })) {
        trap.step(104, [&] { m_boxes.message(QLatin1String(StartFirst)); });
        return;
    }
    trap.step(106, [&] { m_player->Pause(); });
    trap.step(108, [&] { setState(RunState::Paused); });
}

void Transport::resume()
{
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton4_Click"));
    trap.step(110, [&] { setState(RunState::Playing); });
    trap.step(112, [&] { m_player->Play(); });
}

// Previous and Next work in every state and leave it playing, whatever the
// sequencer made of the move.
void Transport::move(bool backward, const char *procedure)
{
    ErrorTrap trap(m_boxes, Module, QLatin1String(procedure));
    trap.step(100, [&] { m_sequencer->PlayTheFile(backward, true); });
    trap.step(102, [&] { setState(RunState::Playing); });
}

void Transport::setState(RunState state)
{
    m_state = state;
    // A stopped run has no section heard.
    if (state == RunState::Stopped) {
        m_section = Section();
        m_stillEnds = 0;
    }
    // Shown before any box the command shows, as the user sees it.
    emit stateChanged(state);
}

// ---- The sequencer's side ----

PlayMode Transport::playMode() const
{
    return m_options.playMode();
}

// A seconds text that is no number keeps the run silent by design once the
// section that plays has ended, until the text is mended: no stall. Asked of
// the text itself, whatever the sequencer was doing when it came.
bool Transport::secondsTextIsANumber() const
{
    try {
        NumberConversion::toInt16(secondsText());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString Transport::secondsText() const
{
    return m_options.secondsText();
}

void Transport::enableSectionTimer()
{
    if (!m_tmrTimer.isActive())
        m_tmrTimer.start();
}

void Transport::onSectionStarted(const QString &path, bool followsSeam)
{
    m_section.previousPath = std::exchange(m_section.path, path);
    m_section.followsSeam = followsSeam;
    m_section.startedAt = m_clock();
    m_section.tags = m_player->tags();
    m_section.length = m_player->duration();
    const double correction = m_player->placementCorrection();
    m_section.start = m_sequencer->sectionStart() + correction;
    m_section.end = qMin<double>(m_sequencer->sectionEnd() + correction, m_section.length);
    emit sectionStarted(path);
}

void Transport::tmrTimer_Timer()
{
    if (!m_sequencer)
        return;
    m_sequencer->tmrTimer_Timer();
    watchSound();
    updateSectionTimer();
}

// A run that says "Playing" is never silent for long: a section whose heard
// position stands still is ended as if it ran out. Silence inside the music
// moves the position all the same; a sound server that cannot be reached is
// waited for instead, and said once.
void Transport::watchSound()
{
    const bool waiting = m_player && m_state == RunState::Playing && m_player->outputWaiting();
    if (waiting != m_toldWaiting) {
        m_toldWaiting = waiting;
        emit soundNotice(waiting ? QString::fromUtf8(WaitingForOutput) : QString(), true);
    }
    if (!m_player || m_state != RunState::Playing || !m_sequencer->isRunning() || waiting || m_boxes.isShowing()
        || !secondsTextIsANumber()) {
        m_still.reset();
        return;
    }
    const qint64 now = m_clock();
    const QString file = m_player->fileName();
    const double position = m_player->Position();
    if (!m_still || m_still->file != file || m_still->position != position) {
        if (m_still && m_still->file == file)
            m_stillEnds = 0; // the sound moved on
        m_still = Still{file, position, now};
        return;
    }
    if (now - m_still->since >= StillForMs)
        endStillSection();
}

void Transport::endStillSection()
{
    const Still still = *m_still;
    m_still.reset();
    std::fprintf(stderr, "tessaloop: no sound from \"%s\" at %.3f s for %lld s (player state %d, %s); moving on\n",
                 qPrintable(still.file), still.position, static_cast<long long>(StillForMs / 1000), m_player->State(),
                 m_player->isLoading() ? "loading" : "loaded");
    m_player->abandonSection();
    if (++m_stillEnds >= StillEndsToStop) {
        m_stillEnds = 0;
        ErrorTrap trap(m_boxes, Module, QStringLiteral("tmrTimer_Timer"));
        trap.step(100, [&] { setState(RunState::Stopped); });
        trap.step(102, [&] { m_player->StopPlaying(); });
        trap.step(104, [&] { m_sequencer->endRun(); });
        trap.step(106, [&] { m_boxes.message(QLatin1String(SoundStopped)); });
        return;
    }
    emit soundNotice(QStringLiteral("No sound came from \u201c%1\u201d; moved on.")
                         .arg(still.file.isEmpty() ? QString() : QFileInfo(still.file).fileName()),
                     false);
    m_sequencer->sectionStalled();
}

void Transport::updateSectionTimer()
{
    // While a run plays (its file still loading too, so a load that never
    // ends is noticed); never while stopped or paused.
    if ((m_player && m_player->State() == Player::Playing)
        || (m_state == RunState::Playing && m_sequencer && m_sequencer->isRunning()))
        enableSectionTimer();
    else
        m_tmrTimer.stop();
}
