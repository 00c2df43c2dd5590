/*
 * Keeps the heard sections in a deque of at most Depth entries, with m_current on the one that
 * plays; a new entry first cuts away everything after m_current. at finds an entry in the play
 * list as it now stands, trying the stored 1-based position first and then searching by path hash,
 * and nearest walks from an index past entries whose file is gone.
 */
#include "SectionHistory.h"

#include "PathHash.h"
#include "PlayList.h"

void SectionHistory::heard(quint64 hash, int position, double start)
{
    // Drops the entries ahead of the current one; with m_current at -1 this empties the history.
    m_entries.resize(size_t(m_current + 1));
    m_entries.push_back({hash, start, position});
    if (m_entries.size() > size_t(Depth))
        m_entries.pop_front();
    // Set again here so it stays on the new entry after the oldest is dropped.
    m_current = int(m_entries.size()) - 1;
    ++m_version;
}

void SectionHistory::moveTo(int index)
{
    if (index < 0 || index >= size())
        return;
    m_current = index;
    ++m_version;
}

std::optional<SectionHistory::Step> SectionHistory::at(const PlayList &playList, int index)
{
    if (index < 0 || index >= size())
        return std::nullopt;
    Entry &entry = m_entries[size_t(index)];
    const PathTable &items = playList.texts();
    // Where it stood, unless the play list was made again since.
    if (entry.position >= 1 && entry.position <= items.size()
        && pathHash(items.utf8At(entry.position - 1)) == entry.hash)
        return Step{index, entry.position, entry.start};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (pathHash(items.utf8At(i)) == entry.hash) {
            // Play-list positions are 1-based; the found position replaces the stale hint for the
            // next lookup.
            entry.position = int(i) + 1;
            return Step{index, entry.position, entry.start};
        }
    }
    return std::nullopt;
}

std::optional<SectionHistory::Step> SectionHistory::nearest(const PlayList &playList, int from, bool backward)
{
    // from itself is skipped, so from -1 going forward starts at entry 0.
    for (int i = backward ? from - 1 : from + 1; i >= 0 && i < size(); i += backward ? -1 : 1) {
        if (const std::optional<Step> step = at(playList, i))
            return step;
    }
    return std::nullopt;
}
