#include "RestoredLists.h"

#include "PresenceCheck.h"

namespace {

// Keeps the rows `keep` says yes to, in order, in place: no second copy of a
// list that may hold 100,000 texts. Ids of the rows left out go to `dropped`.
template<typename Keep> void keepRows(PathTable &paths, QVector<qint64> &ids, Keep keep, QVector<qint64> *dropped)
{
    qsizetype kept = 0;
    paths.keepIf([&](qsizetype i, QByteArrayView text) {
        if (!keep(i, text)) {
            if (dropped && ids.at(i) != 0)
                dropped->append(ids.at(i));
            return false;
        }
        ids[kept++] = ids.at(i);
        return true;
    });
    ids.resize(kept);
}

bool blank(QByteArrayView utf8)
{
    // Any ASCII character above the space settles it without decoding.
    for (char c : utf8) {
        if (uchar(c) > 0x20 && uchar(c) < 0x80)
            return false;
    }
    return QString::fromUtf8(utf8).trimmed().isEmpty();
}

void skipBlanks(PathTable &paths, QVector<qint64> &ids)
{
    keepRows(paths, ids, [](qsizetype, QByteArrayView text) { return !blank(text); }, nullptr);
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
            [&](qsizetype i, QByteArrayView) {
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
