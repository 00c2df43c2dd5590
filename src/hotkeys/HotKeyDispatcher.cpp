/*
 * Turns grabbed key presses and portal row presses into runs of a row's command, counting every
 * outcome. Presses pass through decide (grab, modifiers, auto-repeat) and then refused. refused
 * blocks a press while a command runs or the busy test holds, and while its sequence is older than
 * the mark that commandFinished takes after each run.
 */
#include "HotKeyDispatcher.h"

void HotKeyDispatcher::clear()
{
    // Callbacks and the Num Lock mask survive; only key state and counts are reset.
    m_identifiers.fill(0);
    m_grabs.clear();
    m_lastRelease.clear();
    m_hasQuietMark = false;
    m_counts.fill(0);
}

HotKeyDispatcher::Outcome HotKeyDispatcher::keyPressed(const Press &press)
{
    const Outcome outcome = decide(press);
    ++m_counts[static_cast<int>(outcome)];
    return outcome;
}

HotKeyDispatcher::Outcome HotKeyDispatcher::decide(const Press &press)
{
    const auto grab = m_grabs.find(press.keycode);
    if (grab == m_grabs.end())
        return Outcome::NotOurs;
    // While our grab holds the keyboard every key comes to us, with
    // whatever modifiers are down then.
    const std::uint16_t held = press.state & KeyMasks & ~(LockMask | m_numLockMask);
    if (held != HotKeyModifiers)
        return Outcome::NotOurs;

    const auto release = m_lastRelease.find(press.keycode);
    if (release != m_lastRelease.end() && release->second == press.time)
        return Outcome::Repeat;
    if (Outcome why; refused(press.sequence, why))
        return why;

    for (int row = 0; row < static_cast<int>(m_identifiers.size()); ++row) {
        if (m_identifiers[row] == grab->second)
            return run(row);
    }
    return Outcome::Unknown;
}

HotKeyDispatcher::Outcome HotKeyDispatcher::rowPressed(int row, std::uint32_t sequence)
{
    Outcome outcome = Outcome::Unknown;
    if (row >= 0 && row < static_cast<int>(m_identifiers.size()) && !refused(sequence, outcome))
        outcome = run(row);
    ++m_counts[static_cast<int>(outcome)];
    return outcome;
}

bool HotKeyDispatcher::refused(std::uint32_t sequence, Outcome &why) const
{
    if (m_running || (m_busy && m_busy())) {
        why = Outcome::Busy;
        return true;
    }
    // Sequence numbers wrap; the difference tells which came first.
    if (m_hasQuietMark && static_cast<std::int32_t>(sequence - m_quietBelow) < 0) {
        why = Outcome::Late;
        return true;
    }
    return false;
}

HotKeyDispatcher::Outcome HotKeyDispatcher::run(int row)
{
    struct Running
    {
        HotKeyDispatcher &d;
        // The guard clears m_running and sets the quiet mark even when the runner throws.
        ~Running()
        {
            d.m_running = false;
            d.commandFinished();
        }
    } running{*this};
    m_running = true;
    if (m_runner)
        m_runner(row);
    return Outcome::Ran;
}

void HotKeyDispatcher::keyReleased(std::uint8_t keycode, std::uint32_t time)
{
    if (isGrabbed(keycode))
        m_lastRelease[keycode] = time;
}

void HotKeyDispatcher::commandFinished()
{
    if (!m_marker)
        return;
    m_quietBelow = m_marker();
    m_hasQuietMark = true;
}
