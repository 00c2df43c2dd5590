#pragma once

#include <QString>
#include <functional>

class MessageBoxes;
class Player;
class SectionSequencer;

// The start/stop, pause/resume, previous and next commands. The two toggle
// captions are their state: what a press does depends on what its button
// shows. The window shows PushButton1Caption() and PushButton4Caption() after
// each command and on captionsChanged.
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
    // Called whenever a caption changes, before any box the command shows.
    void setCaptionsChanged(std::function<void()> handler) { m_captionsChanged = std::move(handler); }

    QString PushButton1Caption() const { return m_pushButton1; }
    QString PushButton4Caption() const { return m_pushButton4; }

    void PushButton1_Click(); // start or stop
    void PushButton4_Click(); // pause or resume
    void PushButton6_Click(); // previous file
    void PushButton7_Click(); // next file

    // Slider position 0..100 to the player's Volume.
    static int SliderToVolume(int v);

private:
    void setCaptions(const char *pushButton1, const char *pushButton4);
    void setPushButton4(const char *caption);

    Player &m_player;
    SectionSequencer &m_sequencer;
    MessageBoxes &m_boxes;
    PlayTheFileCall m_playTheFile;
    std::function<void()> m_captionsChanged;
    QString m_pushButton1 = QLatin1String(StartCaption);
    QString m_pushButton4 = QLatin1String(PauseCaption);
};
