#pragma once

#include "PlaybackState.h"
#include "SectionHistory.h"
#include "SequencerHost.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ErrorTrap;
class MessageBoxes;
class Player;
class PlayList;
class RandomSource;
class Round;
class StartChooser;

// Picks the next file of the play list, loads it and plays one section of it
// from a random start; the section timer's tick moves on when it is over.
// Runs on the UI thread and never lets pending events run in the middle.
// While it lives it is the one owner of the player's end-of-stream, loaded
// and prepared handlers.
//
// With a player that loads in the background, the section starts once its
// file is loaded; with one that prepares, the next section is chosen and
// made ready while this one plays, and follows it without a gap. A file the
// player cannot play counts as a section that ended at once: the next choice
// follows, and when every file of the play list failed in a row the run
// stops with one message.
//
// In random order the files come in rounds (Round): each file once before
// any comes again. Previous goes back through the sections heard in this run
// and Next forward through them again before a new file is drawn; a file
// heard again starts where it started before.
//
// A start chooser, when one is handed in, may move each drawn start (not
// the start of a section heard again); the section waits for its answer,
// which comes within StartChooser::CommandWaitMs of a command, and for a
// prepared section before the section that plays ends.
class SectionSequencer
{
public:
    static constexpr const char *NoFilesAdded = "No files added.";
    static constexpr const char *NoFileSelected = "You must open or select a file first.";
    static constexpr const char *FileMissing = "File selected does not exists.";
    static constexpr const char *NothingPlayable = "None of the files in the play list can be played.";

    // Line at which a seconds text that is no 16-bit whole number is
    // reported: the first statement that uses the seconds.
    static constexpr int SecondsFirstUsedAt = 150;
    // A prepared section's start is chosen by this long before the section
    // that plays ends, so its source stands at the start by the seam.
    static constexpr double ChoiceMarginSeconds = 1.0;

    SectionSequencer(Player &player, PlayList &playList, RandomSource &random, MessageBoxes &boxes,
                     SequencerHost &host);
    ~SectionSequencer();
    SectionSequencer(const SectionSequencer &) = delete;
    SectionSequencer &operator=(const SectionSequencer &) = delete;

    // A run of sections was started and not stopped; true while paused.
    bool isRunning() const { return m_state.IsPlaying; }
    // Whole seconds at which the current section ends.
    qint32 sectionEnd() const { return m_state.SectionEnd; }
    // Where the current section started in its file, in seconds.
    double sectionStart() const { return m_sectionStart; }
    // In-order play plays the current item again instead of moving on (a run
    // begins holding).
    void holdCurrentItem(bool hold = true) { m_state.HoldCurrentItem = hold; }
    // The item at this position plays at the next turn, whatever the order
    // (a click on a file-list entry).
    void playNext(int position);
    // The run is over: the section timer starts nothing until the next command.
    void endRun() { m_state.IsPlaying = false; }

    void PlayTheFile(bool Backward, bool Navigate);
    // Whole number from 1 to n.
    int GenerateRandomNumber(int n);

    // The section timer's tick; the player's end of stream calls it too.
    void tmrTimer_Timer();
    // The section's sound stood still and the player gave it up: the run
    // moves on as after the section's end.
    void sectionStalled();

    // A bad seconds text is reported once, and again only after one of these.
    void secondsTextChanged();
    void transportCommandGiven();

    // Called when the run stops by itself (every file failed), before the
    // message says so.
    void setRunStoppedHandler(std::function<void()> handler) { m_runStopped = std::move(handler); }

    // The round the draws come from: the sequencer's own (kept in memory)
    // until one is handed in. It must outlive the sequencer.
    void useRound(Round &round) { m_round = &round; }
    Round &round() { return *m_round; }
    const SectionHistory &history() const { return m_history; }

    // Where drawn starts may be moved; it must outlive the sequencer.
    void useStartChooser(StartChooser &chooser) { m_chooser = &chooser; }

private:
    enum class Outcome { Started, TryNext, Stopped };

    // What a prepared choice rests on: once any of it changes, the prepared
    // section is dropped and prepared again.
    struct Basis
    {
        int count = 0;
        int current = 0;
        QString currentPath;
        PlayMode mode = PlayMode::Neither;
        QString seconds;
        bool hold = false;
        qint32 pending = 0;
        // The files heard this round, and where the history stands.
        quint64 round = 0;
        quint64 history = 0;
        bool operator==(const Basis &o) const;
    };
    // What a turn plays: an item, and for a section heard again its start
    // and its place in the history.
    struct Choice
    {
        int item = 0;
        std::optional<double> start;
        int historyIndex = -1;
    };
    struct Prepared
    {
        Basis basis;
        int chosen = 0; // the item the choice ended on, past files that failed
        std::optional<double> again; // the start of a section heard again
        int historyIndex = -1;
        QString path;
        bool planned = false;
        double sectionStart = 0.0;
        qint32 sectionEnd = 0;
        bool startWhenReady = false;
        // The chooser has not answered yet (ticket 0: within the call).
        bool choosing = false;
        quint64 ticket = 0;
        double duration = 0.0;
        int seconds = 0;
    };

    bool readSeconds(ErrorTrap &trap, int &seconds);
    void chooseItem(ErrorTrap &trap, bool Backward);
    // In random order: back or forward through the history, else a draw.
    int randomChoice(bool Backward);
    // A section started: its file is heard this round and in the history.
    void sectionHeard(const QString &path, double start, int historyIndex);
    // A file that cannot be played or is gone is passed over for the round.
    void passOver(int position, const QString &path);
    Outcome startSection(ErrorTrap &trap, const QString &path, int seconds);
    // The rest of the start, from the fit of the start on.
    Outcome finishSection(ErrorTrap &trap, const QString &path, int seconds, double d,
                          const std::optional<SectionHistory::Step> &again);
    // The chooser's answers, for the section starting and the prepared one.
    void onStartChosen(double start);
    void onPreparedStartChosen(double start);
    void cancelChoice();
    std::function<double()> redraw(double d, int seconds);
    void planPrepared(double start);
    void onLoaded();
    // Notes a file that cannot be played; true when every file of the play
    // list has now failed in a row.
    bool everyFileFailed(const QString &path);
    bool choiceStaysOn() const;
    void stopRun();

    Basis basis() const;
    // What a section end plays after the item `from`, with the history
    // standing at historyFrom.
    Choice following(int from, int historyFrom);
    void prepareNext();
    void prepareFrom(int from, int historyFrom);
    void onPrepared();
    // Starts the prepared section for this call when it is the one the call
    // would choose; false when the call has to choose and load itself.
    bool takePrepared(ErrorTrap &trap, bool Backward);
    void startPrepared(ErrorTrap &trap);
    void dropPrepared();
    void checkPrepared();
    // What the prepared choice rests on is as it was, and its item still names its file.
    bool preparedStillHolds() const;

    Player &m_player;
    PlayList &m_playList;
    RandomSource &m_random;
    MessageBoxes &m_boxes;
    SequencerHost &m_host;
    PlaybackState m_state;
    bool m_secondsErrorShown = false;
    bool m_emptyPlayListReported = false;
    bool m_inPlayTheFile = false;
    // A section waits for its file to load (or for the prepared one).
    bool m_waiting = false;
    // A box dropped the prepared section; it is made again once the box is closed.
    bool m_prepareAfterBox = false;
    int m_waitingSeconds = 0;
    double m_sectionStart = 0.0;
    // The next PlayTheFile is the section timer's (or the end of the stream's).
    bool m_seamTurn = false;
    // The turn under way follows a section that ran out by itself.
    bool m_turnFollowsSeam = false;
    // Paths that failed since the last section that started.
    QSet<QString> m_failedInARow;
    std::optional<Prepared> m_prepared;
    std::function<void()> m_runStopped;
    std::unique_ptr<Round> m_ownRound;
    Round *m_round = nullptr;
    SectionHistory m_history;
    // The turn under way plays a section of the history again.
    std::optional<SectionHistory::Step> m_again;
    StartChooser *m_chooser = nullptr;
    // The section waits for the chooser's answer (ticket 0: within the call).
    bool m_choosing = false;
    quint64 m_choiceTicket = 0;
    QString m_choosingPath;
};
