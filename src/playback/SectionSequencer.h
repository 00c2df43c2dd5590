#pragma once

#include "PlaybackState.h"
#include "SequencerHost.h"

class ErrorTrap;
class MessageBoxes;
class Player;
class PlayList;
class RandomSource;

// Picks the next file of the play list, loads it and plays one section of it
// from a random start; the section timer's tick moves on when it is over.
// Runs on the UI thread and never lets pending events run in the middle.
// While it lives it is the one owner of the player's end-of-stream handler.
class SectionSequencer
{
public:
    static constexpr const char *NoFilesAdded = "No files added.";
    static constexpr const char *NoFileSelected = "You must open or select a file first.";
    static constexpr const char *FileMissing = "File selected does not exists.";

    // Line at which a seconds text that is no 16-bit whole number is
    // reported: the first statement that uses the seconds.
    static constexpr int SecondsFirstUsedAt = 150;

    SectionSequencer(Player &player, PlayList &playList, RandomSource &random, MessageBoxes &boxes,
                     SequencerHost &host);
    ~SectionSequencer();
    SectionSequencer(const SectionSequencer &) = delete;
    SectionSequencer &operator=(const SectionSequencer &) = delete;

    PlaybackState &state() { return m_state; }
    const PlaybackState &state() const { return m_state; }

    void PlayTheFile(bool Backward, bool Navigate);
    // Whole number from 1 to n.
    int GenerateRandomNumber(int n);

    // The section timer's tick; the player's end of stream calls it too.
    void tmrTimer_Timer();

    // A bad seconds text is reported once, and again only after one of these.
    void secondsTextChanged() { m_secondsErrorShown = false; }
    void transportCommandGiven()
    {
        m_secondsErrorShown = false;
        m_emptyPlayListReported = false;
    }

private:
    bool readSeconds(ErrorTrap &trap, int &seconds);
    void chooseItem(ErrorTrap &trap, bool Backward);

    Player &m_player;
    PlayList &m_playList;
    RandomSource &m_random;
    MessageBoxes &m_boxes;
    SequencerHost &m_host;
    PlaybackState m_state;
    bool m_secondsErrorShown = false;
    bool m_emptyPlayListReported = false;
    bool m_inPlayTheFile = false;
};
