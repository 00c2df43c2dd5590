#include "TransportCommands.h"

#include "Player.h"
#include "SectionSequencer.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

namespace {
const QString Module = QStringLiteral("Form1");
}

TransportCommands::TransportCommands(Player &player, SectionSequencer &sequencer, MessageBoxes &boxes)
    : m_player(player)
    , m_sequencer(sequencer)
    , m_boxes(boxes)
    , m_playTheFile([&sequencer](bool Backward, bool Navigate) { sequencer.PlayTheFile(Backward, Navigate); })
{
    // A run that stops by itself shows the stopped state, as Stop would.
    m_sequencer.setRunStoppedHandler([this] { setCaptions(StartCaption, PauseCaption); });
}

TransportCommands::~TransportCommands()
{
    m_sequencer.setRunStoppedHandler({});
}

void TransportCommands::PushButton1_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton1_Click"));
    PlaybackState &state = m_sequencer.state();
    if (trap.test(100, [&] { return m_pushButton1 != QLatin1String(StopCaption); })) {
        if (trap.test(102, [&] { return state.IsPlaying; })) {
            trap.step(104, [&] { m_boxes.message(QLatin1String(StopFirst)); });
        } else {
            trap.step(106, [&] { setCaptions(StopCaption, PauseCaption); });
            trap.step(108, [&] { m_playTheFile(false, false); });
        }
    } else {
        trap.step(110, [&] { setCaptions(StartCaption, PauseCaption); });
        trap.step(112, [&] { m_player.StopPlaying(); });
        trap.step(114, [&] { state.IsPlaying = false; });
    }
}

void TransportCommands::PushButton4_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton4_Click"));
    if (trap.test(100, [&] { return m_pushButton4 == QLatin1String(PauseCaption); })) {
        if (trap.test(102, [&] { return !m_sequencer.state().IsPlaying; })) {
            trap.step(104, [&] { m_boxes.message(QLatin1String(StartFirst)); });
        } else {
            trap.step(106, [&] { m_player.Pause(); });
            trap.step(108, [&] { setPushButton4(ResumeCaption); });
        }
    } else {
        trap.step(110, [&] { setPushButton4(PauseCaption); });
        trap.step(112, [&] { m_player.Play(); });
    }
}

void TransportCommands::PushButton6_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton6_Click"));
    trap.step(100, [&] { m_playTheFile(true, true); });
    trap.step(102, [&] { setCaptions(StopCaption, PauseCaption); });
}

void TransportCommands::PushButton7_Click()
{
    m_sequencer.transportCommandGiven();
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PushButton7_Click"));
    trap.step(100, [&] { m_playTheFile(false, true); });
    trap.step(102, [&] { setCaptions(StopCaption, PauseCaption); });
}

int TransportCommands::SliderToVolume(int v)
{
    if (v <= 0)
        return -10000;
    if (v >= 100)
        return 0;
    return 10 * v - 1000;
}

void TransportCommands::setCaptions(const char *pushButton1, const char *pushButton4)
{
    m_pushButton1 = QLatin1String(pushButton1);
    m_pushButton4 = QLatin1String(pushButton4);
    if (m_captionsChanged)
        m_captionsChanged();
}

void TransportCommands::setPushButton4(const char *caption)
{
    m_pushButton4 = QLatin1String(caption);
    if (m_captionsChanged)
        m_captionsChanged();
}
