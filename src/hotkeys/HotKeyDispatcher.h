#pragma once

#include "commands/Command.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>

// Decides what a key press of one of our grabs (or a key the desktop portal
// names) does: which identifier it stands for and so which row runs, and
// whether it runs at all. One command at a time: a press that comes while a
// command, a box or a dialog is open, or that was made while a command ran,
// is dropped and never run later. Holding a combination down acts once.
class HotKeyDispatcher
{
public:
    // Key masks of the X protocol.
    static constexpr std::uint16_t ShiftMask = 0x0001;
    static constexpr std::uint16_t LockMask = 0x0002;
    static constexpr std::uint16_t ControlMask = 0x0004;
    static constexpr std::uint16_t KeyMasks = 0x00ff;
    static constexpr std::uint16_t HotKeyModifiers = ShiftMask | ControlMask;

    struct Press
    {
        std::uint8_t keycode = 0;
        std::uint16_t state = 0;
        // Server time of the press, in milliseconds.
        std::uint32_t time = 0;
        // Number of the last request of ours the server had handled when it
        // sent the press.
        std::uint32_t sequence = 0;
    };

    enum class Outcome {
        Ran, // the row's command ran
        NotOurs, // another key, or other modifiers held
        Unknown, // no identifier matches
        Repeat, // the key is held down and repeats
        Busy, // a command, box or dialog is running
        Late, // made while a command ran; its turn is over
    };

    // Forgets identifiers, grabs and key history.
    void clear();

    void setIdentifier(int row, std::uint32_t identifier) { m_identifiers.at(row) = identifier; }
    std::uint32_t identifier(int row) const { return m_identifiers.at(row); }
    // A grabbed key code and the identifier it was registered under.
    void addGrab(std::uint8_t keycode, std::uint32_t identifier) { m_grabs[keycode] = identifier; }
    bool isGrabbed(std::uint8_t keycode) const { return m_grabs.count(keycode) != 0; }
    // The Num Lock modifier of this keyboard; like Caps Lock it never
    // decides whether a combination is ours.
    void setNumLockMask(std::uint16_t mask) { m_numLockMask = mask; }

    // Runs the row's command (0 for identifier 1).
    void setRunner(std::function<void(int row)> runner) { m_runner = std::move(runner); }
    // True while a box or dialog of the program is open.
    void setBusyTest(std::function<bool()> busy) { m_busy = std::move(busy); }
    // Sends a request now and returns its number: presses the server sent
    // before handling it were made before this moment.
    void setMarker(std::function<std::uint32_t()> marker) { m_marker = std::move(marker); }

    Outcome keyPressed(const Press &press);
    void keyReleased(std::uint8_t keycode, std::uint32_t time);
    // A key whose row is known already (the desktop portal names it), under
    // the same one-at-a-time rule. sequence counts as a press's does.
    Outcome rowPressed(int row, std::uint32_t sequence);
    // A command has ended (whoever started it): presses made until now are late.
    void commandFinished();

    bool isRunning() const { return m_running; }
    int count(Outcome outcome) const { return m_counts[static_cast<int>(outcome)]; }

private:
    Outcome decide(const Press &press);
    // Busy or Late when a press made at sequence may not run now.
    bool refused(std::uint32_t sequence, Outcome &why) const;
    Outcome run(int row);

    std::array<std::uint32_t, HotKeyTable.size()> m_identifiers{};
    std::map<std::uint8_t, std::uint32_t> m_grabs;
    // The server stamps an auto-repeat's release and the press after it
    // with the same time; a real release and press never share one.
    std::map<std::uint8_t, std::uint32_t> m_lastRelease;
    std::uint16_t m_numLockMask = 0;
    std::function<void(int)> m_runner;
    std::function<bool()> m_busy;
    std::function<std::uint32_t()> m_marker;
    bool m_running = false;
    bool m_hasQuietMark = false;
    std::uint32_t m_quietBelow = 0;
    std::array<int, 6> m_counts{};
};
