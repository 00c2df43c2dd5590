#pragma once

#include "RunState.h"

#include <QString>
#include <functional>

class MessageBoxes;
class Player;
class SectionSequencer;

// The start/stop, pause/resume, previous and next commands. What a press of
// a toggle does depends on the run state, which the two toggle captions show
// at every moment; the window draws them from state() on stateChanged.
class TransportCommands
{
public:
    static constexpr const char *StartCaption = "Start Playing (Ctrl+Shift+X)";
    static constexpr const char *StopCaption = "Stop Playing (Ctrl+Shift+X)";
    static constexpr const char *PauseCaption = "Pause (Ctrl+Shift+C)";
    static constexpr const char *ResumeCaption = "Resume (Ctrl+Shift+C)";
    static constexpr const char *PreviousCaption = "Previous MP3 (Ctrl+Shift+Z)";
    static constexpr const char *NextCaption = "Next MP3 (Ctrl+Shift+B)";
    static constexpr const char *StopFirst = "Please stop playing first.";
    static constexpr const char *StartFirst = "Please start playing first.";

    using PlayTheFileCall = std::function<void(bool Backward, bool Navigate)>;

    // Starts sections through the sequencer's PlayTheFile unless
    // setPlayTheFile says otherwise.
    TransportCommands(Player &player, SectionSequencer &sequencer, MessageBoxes &boxes);
    ~TransportCommands();
    TransportCommands(const TransportCommands &) = delete;
    TransportCommands &operator=(const TransportCommands &) = delete;

    void setPlayTheFile(PlayTheFileCall call) { m_playTheFile = std::move(call); }
    // Called whenever the state changes, before any box the command shows.
    void setStateChanged(std::function<void()> handler) { m_stateChanged = std::move(handler); }

    RunState state() const { return m_state; }
    static QString PushButton1Caption(RunState state);
    static QString PushButton4Caption(RunState state);
    QString PushButton1Caption() const { return PushButton1Caption(m_state); }
    QString PushButton4Caption() const { return PushButton4Caption(m_state); }

    void PushButton1_Click(); // start or stop
    void PushButton4_Click(); // pause or resume
    void PushButton6_Click(); // previous file
    void PushButton7_Click(); // next file

    // Slider position 0..100 to the player's Volume.
    static int SliderToVolume(int v);

private:
    void setState(RunState state);

    Player &m_player;
    SectionSequencer &m_sequencer;
    MessageBoxes &m_boxes;
    PlayTheFileCall m_playTheFile;
    std::function<void()> m_stateChanged;
    RunState m_state = RunState::Stopped;
};
