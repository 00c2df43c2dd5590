#pragma once

#include "SequencerHost.h"
#include "commands/RunState.h"
#include "tags/TrackTags.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class CommandGate;
class Lists;
class MessageBoxes;
class Options;
class Player;
class RandomSource;
class Round;
class SectionSequencer;
class StartChooser;

// Playback as the user commands it: start, stop, pause, resume, previous,
// next and a file-list entry played next, over the player and the sequencer
// that picks each section. It owns the run state the toggles show and
// decide by, and the section timer, which runs only while something plays.
// Commands given while the first play list is being made wait for it.
class Transport : public QObject, public SequencerHost
{
    Q_OBJECT

public:
    static constexpr const char *StopFirst = "Please stop playing first.";
    static constexpr const char *StartFirst = "Please start playing first.";
    // A run whose sound stood still this long while playing (no box open,
    // the output there) has its section ended, as if it had run out.
    static constexpr qint64 StillForMs = 5000;
    // So many such ends in a row stop the run, with this message.
    static constexpr int StillEndsToStop = 3;
    static constexpr const char *SoundStopped = "The sound stopped three times in a row, so playing was stopped.";
    static constexpr const char *WaitingForOutput = "Waiting for the sound server\u2026";

    // clock: milliseconds on a clock that only moves forward, for when a
    // section started.
    Transport(Lists &lists, const Options &options, CommandGate &gate, RandomSource &random, MessageBoxes &boxes,
              Round &round, std::function<qint64()> clock, QObject *parent = nullptr);
    ~Transport() override;

    // Made at its start-up step; every command before it does nothing.
    void setPlayer(std::unique_ptr<Player> player);
    // Null until made.
    const Player *player() const { return m_player.get(); }
    // Where sections' drawn starts may be moved; it must outlive the transport.
    void useStartChooser(StartChooser &chooser) { m_chooser = &chooser; }

    RunState state() const { return m_state; }

    // The section heard last: its file, where it starts and ends and how
    // long the file is, in seconds. Empty before the first section.
    struct Section
    {
        QString path;
        double start = 0.0;
        double end = 0.0;
        double length = 0.0;
        // The section before ran out by itself (no command moved on), and
        // its file.
        bool followsSeam = false;
        QString previousPath;
        // When it started, on the transport's clock (ms).
        qint64 startedAt = 0;
        // What the file's tags say.
        TrackTags tags;
    };
    const Section &section() const { return m_section; }

    // The toggles, as a button, a hot key or a later start gives them.
    void startStop();
    void pauseResume();
    // What the media-player interface asks for by name.
    void play();
    void pause();
    void playPause();
    void stop();
    void previous();
    void next();
    // Plays this file-list entry (1-based) next, as a click on it does:
    // stopped, it starts there; playing or paused, it stops and the entry
    // waits for the next start, previous or next.
    void playEntry(int position);
    // The entry plays next in any state, as "Next" would move to it.
    void playEntryNow(int position);
    // In-order play starts with the current item.
    void holdCurrentItem();
    // The player stops at once, as the program closes; nothing else changes.
    void halt();

signals:
    void stateChanged(RunState state);
    // A section of this file has just started.
    void sectionStarted(const QString &path);
    // What the sound did that the listener should know of, for the
    // now-playing line; lasting: it holds until an empty notice replaces it.
    void soundNotice(const QString &text, bool lasting);
    // The section heard turned out to lie elsewhere in its file, or its file
    // to be of another length, than was thought when it started (a first
    // start placed from an estimate): section() says it as it is now.
    void sectionCorrected();

private:
    // SequencerHost
    PlayMode playMode() const override;
    QString secondsText() const override;
    bool secondsTextIsANumber() const;
    void enableSectionTimer() override;
    void onSectionStarted(const QString &path, bool followsSeam) override;

    // Runs now, or once the first play list is made.
    void whenPlayListReady(const std::function<void()> &command);
    void start();
    void stopNow();
    void doPause();
    void resume();
    void move(bool backward, const char *procedure);
    void setState(RunState state);
    void tmrTimer_Timer();
    // Ends a section whose sound stands still (on the section timer's tick).
    void watchSound();
    void endStillSection();
    // The timer runs only while something plays, so a stopped or paused
    // program does no work.
    void updateSectionTimer();

    Lists &m_lists;
    const Options &m_options;
    CommandGate &m_gate;
    RandomSource &m_random;
    MessageBoxes &m_boxes;
    Round &m_round;
    std::function<qint64()> m_clock;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<SectionSequencer> m_sequencer;
    StartChooser *m_chooser = nullptr;
    QTimer m_tmrTimer;
    RunState m_state = RunState::Stopped;
    Section m_section;
    // Where the sound stood, and since when (on the transport's clock).
    struct Still
    {
        QString file;
        double position = 0.0;
        qint64 since = 0;
    };
    std::optional<Still> m_still;
    int m_stillEnds = 0;
    bool m_toldWaiting = false;
};
