/*
 * Ties the round to the listening store and turns the play list and play mode into the progress
 * text. StoredRound is the keeper the Round writes through. Each hash goes to the store when the
 * store is open and accepts it, and otherwise to an in-memory keeper; reading merges both. Rounds
 * recomputes the progress when the round changes, the lists are rebuilt or the play mode changes,
 * and it emits progressChanged only when the text differs.
 */
#include "Rounds.h"

#include "CommandGate.h"
#include "ListeningStore.h"
#include "Lists.h"
#include "Options.h"
#include "trap/MessageBoxes.h"

#include <QLoggingCategory>
#include <algorithm>
#include <iterator>

// QT_LOGGING_RULES="tessaloop.sections.debug=true" writes every section
// heard, with the round's progress, to standard error.
Q_LOGGING_CATEGORY(lcSections, "tessaloop.sections", QtWarningMsg)

// The round in the listening store. What the store does not take (it could
// not be opened, a write failed: told once on standard error) is kept in
// memory for this run.
class Rounds::StoredRound : public RoundKeeper
{
public:
    explicit StoredRound(ListeningStore &store)
        : m_store(store)
    {
    }

    Kept read() const override
    {
        Kept kept = m_unwritten.read();
        if (!m_store.isOpen())
            return kept;
        std::vector<quint64> stored = m_store.heard();
        // The table's order is that of signed integers.
        std::sort(stored.begin(), stored.end());
        // Hashes the store refused during this run are merged in, each of them appearing once.
        if (!kept.heard.empty()) {
            std::vector<quint64> both;
            std::set_union(stored.begin(), stored.end(), kept.heard.begin(), kept.heard.end(),
                           std::back_inserter(both));
            stored.swap(both);
        }
        kept.heard = std::move(stored);
        // The store's last hash wins over the memory one; with none stored, the memory's value
        // stays.
        if (const std::optional<quint64> last = m_store.roundLast())
            kept.last = last;
        return kept;
    }

    void add(quint64 hash, bool beginsRound, bool completesRound) override
    {
        // A new round drops the hashes kept in memory from the old round, whether or not the store
        // takes this one.
        if (beginsRound)
            m_unwritten.clear();
        if (m_store.isOpen()
            && written(beginsRound ? m_store.beginRound(hash, completesRound) : m_store.addHeard(hash, completesRound)))
            return;
        m_unwritten.add(hash, beginsRound, completesRound);
    }

    void clear() override
    {
        m_unwritten.clear();
        if (m_store.isOpen())
            written(m_store.clearHeard());
    }

private:
    // Warns only on the first failure of a run of failures; a success resets m_failed, so a
    // failure after it is reported again.
    bool written(bool ok)
    {
        if (!ok && !m_failed)
            qWarning("tessaloop: the round could not be kept in %s: %s", qPrintable(m_store.path()),
                     qPrintable(m_store.error()));
        m_failed = !ok;
        return ok;
    }

    ListeningStore &m_store;
    MemoryRoundKeeper m_unwritten;
    bool m_failed = false;
};

Rounds::Rounds(Lists &lists, const Options &options, ListeningStore &store, CommandGate &gate, MessageBoxes &boxes,
               QObject *parent)
    : QObject(parent)
    , m_lists(lists)
    , m_options(options)
    , m_gate(gate)
    , m_boxes(boxes)
    , m_keeper(std::make_unique<StoredRound>(store))
    , m_round(std::make_unique<Round>(lists.playList(), m_keeper.get()))
{
    m_round->setChangedHandler([this] { update(); });
    connect(&lists, &Lists::rebuilt, this, &Rounds::update);
    connect(&options, &Options::playModeChanged, this, &Rounds::update);
}

Rounds::~Rounds()
{
    // Cleared so that the Round, which lives on until the members are destroyed, holds no callback
    // into this object.
    m_round->setChangedHandler({});
}

void Rounds::startNewRound()
{
    m_gate.run([this] {
        const int heard = m_round->heard();
        // With nothing heard, the new round starts without asking; a refusal leaves the round as
        // it is. With 12 heard, the question reads "The 12 files heard…".
        if (heard > 0 && !m_boxes.question(QString::fromLatin1(NewRoundQuestion).arg(heard)))
            return;
        m_round->startNew();
    });
}

void Rounds::sectionStarted(const QString &path, double start)
{
    // Refreshed first, so that the logged line carries the current progress.
    update();
    qCDebug(lcSections, "heard %s from %.3f s; %s", qPrintable(path), start, qPrintable(m_progress));
}

void Rounds::update()
{
    const PlayList &playList = m_lists.playList();
    QString progress;
    if (!playList.isEmpty()) {
        switch (m_options.playMode()) {
        case PlayMode::Random:
            progress = QStringLiteral("heard %1 of %2 this round").arg(m_round->heard()).arg(m_round->files());
            break;
        case PlayMode::InOrder:
            progress = QStringLiteral("file %1 of %2").arg(playList.current()).arg(playList.count());
            break;
        case PlayMode::Neither:
            break;
        }
    }
    // Unchanged text sends no signal, so the round, rebuild and play-mode triggers can fire as
    // often as they like.
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged(m_progress);
}
