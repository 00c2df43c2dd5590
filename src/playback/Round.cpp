/*
 * Tracks which distinct files of the play list were drawn this round, a file being the XXH3 hash
 * of an item's path. Every public query first calls syncIfChanged, which rebuilds the per-item
 * flags and the unheard vector from the play list and the keeper whenever the list's version
 * moves. markHeard and startNew then change the flags, the unheard vector and the keeper together,
 * and bump the round's own version through changed. Items with the same text share one file, whose
 * first item carries the Heard flag and stands for it in the unheard vector and in draws.
 */
#include "Round.h"

#include "PathHash.h"
#include "PlayList.h"

#include <QHash>
#include <algorithm>

namespace {

// Tries of a draw by rejection before it counts the numbers it may take and
// draws among those (a list of few files listed many times; a fixed source).
constexpr int RejectionTries = 64;

// The vector must be ascending, as the keeper's heard list and the repeated hashes are.
bool holds(const std::vector<quint64> &sorted, quint64 hash)
{
    return std::binary_search(sorted.begin(), sorted.end(), hash);
}

}

void MemoryRoundKeeper::add(quint64 hash, bool beginsRound, bool completesRound)
{
    // A round that begins drops every earlier hash and the last file before this one is added.
    if (beginsRound)
        m_kept = Kept();
    const auto at = std::lower_bound(m_kept.heard.begin(), m_kept.heard.end(), hash);
    // Inserted at its sorted place unless already there, so heard stays ascending without
    // duplicates.
    if (at == m_kept.heard.end() || *at != hash)
        m_kept.heard.insert(at, hash);
    if (completesRound)
        m_kept.last = hash;
}

Round::Round(const PlayList &playList, RoundKeeper *keeper)
    : m_playList(playList)
    , m_ownKeeper(keeper ? nullptr : std::make_unique<MemoryRoundKeeper>())
    , m_keeper(keeper ? *keeper : *m_ownKeeper)
{
}

Round::~Round() = default;

int Round::files()
{
    syncIfChanged();
    return m_files;
}

int Round::heard()
{
    syncIfChanged();
    // m_unheard holds one entry per unheard file, so the difference counts files heard.
    return m_files - int(m_unheard.size());
}

bool Round::isHeard(int position)
{
    syncIfChanged();
    // Positions are 1-based; Heard lives only on a file's first item, so a repeated item is looked
    // up there.
    if (position < 1 || position > int(m_flags.size()))
        return false;
    return m_flags[size_t(firstItemOf(position - 1))] & Heard;
}

quint64 Round::version()
{
    syncIfChanged();
    return m_version;
}

void Round::syncIfChanged()
{
    // m_listVersion starts at all ones, so the first use syncs unless the play list reports that
    // same version.
    if (m_playList.version() != m_listVersion)
        sync();
}

// Hashes every item twice rather than keeping 8 bytes an item: the only
// copy is the sorted hashes that find the texts standing more than once.
void Round::sync()
{
    m_listVersion = m_playList.version();
    const PathTable &items = m_playList.texts();
    const int n = int(items.size());
    const RoundKeeper::Kept kept = m_keeper.read();
    // The keeper's last file is taken only while this run has none, so a file heard in this run
    // wins over the stored one.
    if (!m_last)
        m_last = kept.last;

    std::vector<quint64> repeated;
    {
        std::vector<quint64> hashes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            hashes[size_t(i)] = pathHash(items.utf8At(i));
        // After sorting, each value that occurs more than once is collected once: hashes a, a, a,
        // b, c, c give a, c.
        std::sort(hashes.begin(), hashes.end());
        for (size_t i = 1; i < hashes.size(); ++i) {
            if (hashes[i] == hashes[i - 1] && (repeated.empty() || repeated.back() != hashes[i]))
                repeated.push_back(hashes[i]);
        }
    }
    QHash<quint64, int> firstItems;
    firstItems.reserve(qsizetype(repeated.size()));

    // Flags are rebuilt from zero, so Heard comes only from the keeper's hashes below.
    std::vector<quint8>(static_cast<size_t>(n), quint8(0)).swap(m_flags);
    std::vector<quint32> unheard;
    m_files = 0;
    m_lastItem = -1;
    for (int i = 0; i < n; ++i) {
        const quint64 hash = pathHash(items.utf8At(i));
        // Items whose hash repeats are Shared; the first stands for the file, and later ones are
        // marked Repeat and counted no further.
        if (!repeated.empty() && holds(repeated, hash)) {
            m_flags[size_t(i)] |= Shared;
            const auto first = firstItems.constFind(hash);
            if (first != firstItems.constEnd()) {
                m_flags[size_t(i)] |= Repeat;
                continue;
            }
            firstItems.insert(hash, i);
        }
        ++m_files;
        // The last file's index follows the list's current layout, and stays -1 if that file left
        // it.
        if (m_last && hash == *m_last)
            m_lastItem = i;
        if (holds(kept.heard, hash))
            m_flags[size_t(i)] |= Heard;
        else
            unheard.push_back(quint32(i));
    }
    unheard.shrink_to_fit();
    m_unheard = std::move(unheard);
    changed();
}

void Round::unhearAll()
{
    // Swapping with an empty vector releases the old capacity before one slot per file is
    // reserved.
    std::vector<quint32>().swap(m_unheard);
    m_unheard.reserve(size_t(m_files));
    for (size_t i = 0; i < m_flags.size(); ++i) {
        m_flags[i] &= quint8(~Heard);
        // Repeats are skipped, so each file enters the unheard list once, by its first item.
        if (!(m_flags[i] & Repeat))
            m_unheard.push_back(quint32(i));
    }
}

int Round::firstItemOf(int i) const
{
    if (!(m_flags[size_t(i)] & Repeat))
        return i;
    const PathTable &items = m_playList.texts();
    const quint64 hash = pathHash(items.utf8At(i));
    // Scans back for the earlier item that is Shared but not Repeat and has the same hash; only
    // Repeat items pay for this scan.
    for (int j = 0; j < i; ++j) {
        if ((m_flags[size_t(j)] & (Shared | Repeat)) == Shared && pathHash(items.utf8At(j)) == hash)
            return j;
    }
    return i;
}

int Round::firstItemOf(QByteArrayView utf8, int hint) const
{
    const PathTable &items = m_playList.texts();
    // The shown position is tried first, then the first item with the same text; -1 when the path
    // is not listed.
    if (hint >= 1 && hint <= items.size() && items.utf8At(hint - 1) == utf8)
        return firstItemOf(hint - 1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.utf8At(i) == utf8)
            return firstItemOf(int(i));
    }
    return -1;
}

int Round::pick(const std::function<int(int)> &wholeNumber, int count, const std::function<bool(int)> &accept) const
{
    // Out-of-range values from the source are ignored rather than clamped, so they do not bias the
    // draw.
    for (int tries = 0; tries < RejectionTries; ++tries) {
        const int r = wholeNumber(count);
        if (r >= 1 && r <= count && accept(r))
            return r;
    }
    // Counting the acceptable numbers and drawing the nth of them stays uniform, and ends even
    // with a source that keeps returning rejected values.
    int acceptable = 0;
    for (int k = 1; k <= count; ++k)
        acceptable += accept(k) ? 1 : 0;
    if (acceptable == 0)
        return 0;
    int nth = qBound(1, wholeNumber(acceptable), acceptable);
    for (int k = 1; k <= count; ++k) {
        if (accept(k) && --nth == 0)
            return k;
    }
    return 0;
}

int Round::draw(const std::function<int(int)> &wholeNumber, int current)
{
    syncIfChanged();
    if (m_files == 0)
        return 0;
    const int n = int(m_flags.size());
    // The current position is mapped to its file's first item, so a repeat of the current file is
    // left out too.
    const int currentItem = current >= 1 && current <= n ? firstItemOf(current - 1) : -1;
    if (!m_unheard.empty()) {
        // The one file left plays, even when it is the current item (right
        // after start-up, or after a rebuild made item 1 current).
        if (m_unheard.size() == 1)
            return int(m_unheard.front()) + 1;
        const int j = pick(wholeNumber, int(m_unheard.size()),
                           [&](int k) { return int(m_unheard[size_t(k - 1)]) != currentItem; });
        // pick gives a 1-based index into m_unheard: with m_unheard {4, 9} and current item 4,
        // only k = 2 is accepted, so position 10 comes back.
        return j == 0 ? 0 : int(m_unheard[size_t(j - 1)]) + 1;
    }
    // Every file heard: this draw begins the next round.
    if (m_files == 1)
        return 1;
    // m_lastItem is -1 when the last file is unknown or left the list; the current item's file is
    // then left out instead.
    const int left = m_lastItem >= 0 ? m_lastItem : currentItem;
    // The Heard flags are not reset here; markHeard does that when the drawn file is heard.
    return pick(wholeNumber, n, [&](int k) { return !(m_flags[size_t(k - 1)] & Repeat) && k - 1 != left; });
}

void Round::markHeard(int position, const QString &path)
{
    syncIfChanged();
    const QByteArray utf8 = path.toUtf8();
    const quint64 hash = pathHash(QByteArrayView(utf8));
    // Recorded before the lookup, so a path gone from the list still counts as the last file for
    // the next draw.
    m_last = hash;
    const int first = firstItemOf(QByteArrayView(utf8), position);
    m_lastItem = first;
    if (first < 0) {
        // Gone from the play list while it loaded: heard all the same, should it come back.
        m_keeper.add(hash, false, false);
        return;
    }
    bool begins = false;
    // A heard file heard again changes nothing while others are unheard; in a complete round it
    // unhears all and begins the next round with itself.
    if (m_flags[size_t(first)] & Heard) {
        if (!m_unheard.empty())
            return;
        unhearAll();
        begins = true;
    }
    m_flags[size_t(first)] |= Heard;
    // The entry is removed by moving the last one into its place, as m_unheard keeps no order.
    const auto at = std::find(m_unheard.begin(), m_unheard.end(), quint32(first));
    if (at != m_unheard.end()) {
        *at = m_unheard.back();
        m_unheard.pop_back();
    }
    // completesRound holds when this was the last unheard file, so the keeper records it as last.
    m_keeper.add(hash, begins, m_unheard.empty());
    changed();
}

void Round::startNew()
{
    syncIfChanged();
    // The keeper is cleared too, so its heard list and last file go along with the flags.
    m_keeper.clear();
    unhearAll();
    changed();
}

void Round::changed()
{
    ++m_version;
    // The handler runs after the version bump, so it sees the new version.
    if (m_changed)
        m_changed();
}
