#include "Culling.h"

#include "CommandGate.h"
#include "adding/Choosers.h"
#include "ListeningStore.h"
#include "Lists.h"
#include "RecycleBin.h"
#include "Transport.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "tags/TrackTags.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

Culling::Culling(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_keep(m_services.settings.get(SettingsKeys::KeepList))
{
}

QString Culling::target() const
{
    const Transport &transport = m_services.transport;
    if (transport.state() == RunState::Stopped) {
        const PathListModel &files = m_services.lists.fileList();
        return files.item(files.selectedPosition());
    }
    const Transport::Section &heard = transport.section();
    // The user was judging the section that just ran out, not this one.
    if (heard.followsSeam && !heard.previousPath.isEmpty() && m_services.now() - heard.startedAt < JudgingMs)
        return heard.previousPath;
    return heard.path;
}

void Culling::trashHeard()
{
    m_services.gate.runListCommand([this] {
        const QString path = target();
        // Nothing heard and nothing selected: nothing to do, and nothing to say.
        if (!path.isEmpty())
            trash(path);
    });
}

void Culling::trash(const QString &path)
{
    PathListModel &files = m_services.lists.fileList();
    MessageBoxes &boxes = m_services.boxes;
    ErrorTrap trap(boxes, QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"));
    // The file-list entry of the file: the selected one when it names it.
    int position = 0;
    trap.step(100, [&] {
        const int selected = files.selectedPosition();
        position = files.item(selected) == path ? selected : int(files.texts().indexOf(path)) + 1;
    });
    RecycleBin::Result result;
    trap.step(102, [&] {
        result = SendToRecycleBin(path, RecycleBin::ToTrash);
        if (!result.moved)
            boxes.message(RecycleBin::failureText(path, result.reason));
    });
    const auto removeEntry = [&] {
        // The entry read at 100 goes, even if a box above let the selection move.
        trap.step(104, [&] {
            if (position > 0 && files.item(position) == path)
                files.removeAt(position);
        });
        if (result.moved) {
            // The program moved it itself: it is not offered again before the next rebuild.
            m_services.lists.playList().removeAll(path);
            ListeningStore::Trashed trashed{0, path, result.trashedPath, result.infoPath, position};
            m_services.listening.pushTrashed(trashed, RestoreDepth);
            emit this->trashed(path);
        }
    };
    // On as after "Next": the next section, "Stop Playing" and "Pause" (106 to
    // 110). While a section is heard that comes before the lists change, so
    // that the section prepared to follow is the one taken, as at a Next (a
    // change of the play list first has it chosen and loaded again). Stopped,
    // the entry goes first, as Next then starts from the selection.
    const auto onAsAfterNext = [&] { trap.step(106, [&] { m_services.transport.next(); }); };
    if (m_services.transport.state() == RunState::Stopped) {
        removeEntry();
        onAsAfterNext();
    } else {
        onAsAfterNext();
        removeEntry();
    }
}

void Culling::restoreLastTrashed()
{
    m_services.gate.runListCommand([this] {
        ListeningStore &store = m_services.listening;
        const std::optional<ListeningStore::Trashed> last = store.lastTrashed();
        if (!last)
            return;
        const RecycleBin::Restored done = RecycleBin::restore(last->trashedPath, last->infoPath, last->original);
        // Either way it leaves the stack, so the next restore goes further back.
        store.removeTrashed(last->id);
        if (!done.restored) {
            m_services.boxes.message(QStringLiteral("This file cannot be restored:\n%1\n\n%2.")
                                         .arg(last->original, done.reason));
            return;
        }
        if (last->fileListPosition > 0)
            m_services.lists.fileList().insertAt(last->fileListPosition, last->original);
        m_services.lists.rebuild();
        emit restored(last->original);
    });
}

void Culling::keepHeard()
{
    m_services.gate.run([this] {
        const QString path = target();
        if (path.isEmpty())
            return;
        switch (m_keep.add(path)) {
        case KeepList::Outcome::Added:
        case KeepList::Outcome::AlreadyKept:
            emit kept(path);
            break;
        case KeepList::Outcome::Failed:
            m_services.boxes.message(
                QStringLiteral("The keep list could not be written:\n%1\n\n%2.").arg(m_keep.path(), m_keep.error()));
            break;
        }
    });
}

void Culling::chooseKeepList()
{
    m_services.gate.run([this] {
        const QString chosen = m_services.choosers.chooseListFile(QStringLiteral("Choose the keep list"),
                                                                  QStringLiteral("M3U8 Play Lists (*.m3u8)"),
                                                                  QStringLiteral("m3u8"), m_keep.path());
        if (!chosen.isEmpty())
            setKeepListPath(chosen);
    });
}

void Culling::setKeepListPath(const QString &path)
{
    m_keep.setPath(path);
    m_services.settings.save(SettingsKeys::KeepList, path);
}

bool Culling::isKept(const QString &path)
{
    return m_keep.contains(path);
}
