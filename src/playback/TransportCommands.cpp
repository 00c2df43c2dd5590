/*
 * These are the transport commands. Each first tells the sequencer that a transport command came,
 * then runs numbered steps through an ErrorTrap named for the module and the method. The two
 * toggles branch on the run state kept here. Every change of that state goes through setState,
 * which calls the stateChanged handler so the captions follow.
 */
#include "TransportCommands.h"

#include "Player.h"
#include "SectionSequencer.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

namespace {
// The module name each ErrorTrap here reports with.
const QString Module = QStringLiteral("Form1");
}

TransportCommands::TransportCommands(Player &player, SectionSequencer &sequencer, MessageBoxes &boxes)
    : m_player(player)
    , m_sequencer(sequencer)
    , m_boxes(boxes)
    , m_playTheFile([&sequencer](bool Backward, bool Navigate) { sequencer.PlayTheFile(Backward, Navigate); })
{
    // A run that stops by itself shows the stopped state, as Stop would.
    m_sequencer.setRunStoppedHandler([this] { setState(RunState::Stopped); });
}

TransportCommands::~TransportCommands()
{
    // The handler captures this; clearing it keeps the sequencer from calling into a destroyed
    // object.
    m_sequencer.setRunStoppedHandler({});
}

void TransportCommands::PushButton1_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton1_Click"));
    PlaybackState &state = m_sequencer.state();
    if (trap.test(100, [&] { return m_state == RunState::Stopped; })) {
        // Stopped here while the sequencer still plays: a box asks for a stop rather than starting
        // a second run.
        if (trap.test(102, [&] { return state.IsPlaying; })) {
            trap.step(104, [&] { m_boxes.message(QLatin1String(StopFirst)); });
        } else {
            // Playing is set before the first section starts, so a run that stops inside that call
            // ends with the handler's Stopped rather than having it overwritten.
            trap.step(106, [&] { setState(RunState::Playing); });
            trap.step(108, [&] { m_playTheFile(false, false); });
        }
    } else {
        trap.step(110, [&] { setState(RunState::Stopped); });
        trap.step(112, [&] { m_player.StopPlaying(); });
        trap.step(114, [&] { state.IsPlaying = false; });
    }
}

void TransportCommands::PushButton4_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton4_Click"));
    // Any state but Paused pauses, and only a run the sequencer reports as playing; Paused
    // resumes.
    if (trap.test(100, [&] { return m_state != RunState::Paused; })) {
        if (trap.test(102, [&] { return !m_sequencer.state().IsPlaying; })) {
            trap.step(104, [&] { m_boxes.message(QLatin1String(StartFirst)); });
        } else {
            trap.step(106, [&] { m_player.Pause(); });
            trap.step(108, [&] { setState(RunState::Paused); });
        }
    } else {
        trap.step(110, [&] { setState(RunState::Playing); });
        trap.step(112, [&] { m_player.Play(); });
    }
}

void TransportCommands::PushButton6_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton6_Click"));
    // Backward and Navigate are both true; afterwards the state reads Playing even if it was
    // stopped or paused.
    trap.step(100, [&] { m_playTheFile(true, true); });
    trap.step(102, [&] { setState(RunState::Playing); });
}

void TransportCommands::PushButton7_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton7_Click"));
    trap.step(100, [&] { m_playTheFile(false, true); });
    trap.step(102, [&] { setState(RunState::Playing); });
}

int TransportCommands::SliderToVolume(int v)
{
    if (v <= 0)
        return -10000;
    if (v >= 100)
        return 0;
    // For example, 50 gives 10 × 50 − 1000 = −500 and 1 gives −990; 0 and below jump to −10000.
    return 10 * v - 1000;
}

QString TransportCommands::PushButton1Caption(RunState state)
{
    return QLatin1String(state == RunState::Stopped ? StartCaption : StopCaption);
}

QString TransportCommands::PushButton4Caption(RunState state)
{
    return QLatin1String(state == RunState::Paused ? ResumeCaption : PauseCaption);
}

void TransportCommands::setState(RunState state)
{
    m_state = state;
    if (m_stateChanged)
        m_stateChanged();
}
