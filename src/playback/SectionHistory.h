#pragma once

#include <QtGlobal>
#include <deque>
#include <optional>

class PlayList;

// The sections heard in this run, oldest first, and the one that plays (or
// played last): Previous steps back through them and Next forward again, as
// a browser's back and forward do. A section heard by any other way drops
// what lay ahead and goes on top. Files are known by their path's hash, with
// the play-list position they had as a hint, so an entry costs 24 bytes.
class SectionHistory
{
public:
    // About 14 hours of 5-second sections; older ones are forgotten.
    static constexpr int Depth = 10000;

    struct Step
    {
        int index = 0; // in the history
        int position = 0; // in the play list as it is now
        double start = 0.0;
    };

    // A section of a file heard, not by moving through the history.
    void heard(quint64 hash, int position, double start);
    // Where the history now stands (a section heard again).
    void moveTo(int index);

    // The nearest entry before (backward) or after `from` whose file the
    // play list still holds; files that left it are passed over.
    std::optional<Step> nearest(const PlayList &playList, int from, bool backward);
    // The entry at `index`, if its file is still in the play list.
    std::optional<Step> at(const PlayList &playList, int index);

    // The entry that plays or played last; -1 when nothing was heard.
    int current() const { return m_current; }
    int size() const { return int(m_entries.size()); }
    // Changes with every entry added and every move.
    quint64 version() const { return m_version; }

private:
    struct Entry
    {
        quint64 hash;
        double start;
        int position;
    };

    std::deque<Entry> m_entries;
    int m_current = -1;
    quint64 m_version = 0;
};
