#include "RestoredLists.h"

#include "PresenceCheck.h"

namespace {

// Keeps the rows `keep` says yes to, in order, in place: no second copy of a
// list that may hold 100,000 texts. Ids of the rows left out go to `dropped`.
template<typename Keep> void keepRows(QStringList &paths, QVector<qint64> &ids, Keep keep, QVector<qint64> *dropped)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!keep(i)) {
            if (dropped && ids.at(i) != 0)
                dropped->append(ids.at(i));
            continue;
        }
        if (kept != i) {
            paths[kept] = std::move(paths[i]);
            ids[kept] = ids.at(i);
        }
        ++kept;
    }
    paths.resize(kept);
    ids.resize(kept);
}

void skipBlanks(QStringList &paths, QVector<qint64> &ids)
{
    keepRows(paths, ids, [&](qsizetype i) { return !paths.at(i).trimmed().isEmpty(); }, nullptr);
}

}

RestoredLists RestoredLists::read(const ListStore &store, std::function<bool(const QString &)> isPresent,
                                  std::chrono::milliseconds presenceLimit)
{
    RestoredLists out;
    store.read(ListStore::Which::Files, out.files, out.fileIds);
    skipBlanks(out.files, out.fileIds);
    const QList<qsizetype> gone = goneEntries(out.files, std::move(isPresent), presenceLimit);
    if (!gone.isEmpty()) {
        qsizetype next = 0;
        keepRows(
            out.files, out.fileIds,
            [&](qsizetype i) {
                if (next < gone.size() && gone.at(next) == i) {
                    ++next;
                    return false;
                }
                return true;
            },
            &out.goneFileIds);
    }
    store.read(ListStore::Which::Folders, out.folders, out.folderIds);
    skipBlanks(out.folders, out.folderIds);
    return out;
}
