#include "RestoredLists.h"

#include "PresenceCheck.h"

#include <type_traits>

namespace {

// Keeps the rows `keep` says yes to, in order, in place: no second copy of a
// list that may hold 100,000 texts. Ids of the rows left out go to `dropped`.
template<typename Paths, typename Keep>
void keepRows(Paths &paths, QVector<qint64> &ids, Keep keep, QVector<qint64> *dropped)
{
    qsizetype kept = 0;
    const auto keepOne = [&](qsizetype i, bool yes) {
        if (!yes) {
            if (dropped && ids.at(i) != 0)
                dropped->append(ids.at(i));
            return false;
        }
        ids[kept++] = ids.at(i);
        return true;
    };
    if constexpr (std::is_same_v<Paths, PathTable>) {
        paths.keepIf([&](qsizetype i, QByteArrayView text) { return keepOne(i, keep(i, text)); });
    } else {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const qsizetype to = kept;
            if (keepOne(i, keep(i, paths.at(i))) && to != i)
                paths[to] = std::move(paths[i]);
        }
        paths.resize(kept);
    }
    ids.resize(kept);
}

bool blank(QStringView text)
{
    return text.trimmed().isEmpty();
}

bool blank(QByteArrayView utf8)
{
    // Any ASCII character above the space settles it without decoding.
    for (char c : utf8) {
        if (uchar(c) > 0x20 && uchar(c) < 0x80)
            return false;
    }
    return blank(QString::fromUtf8(utf8));
}

template<typename Paths> void skipBlanks(Paths &paths, QVector<qint64> &ids)
{
    keepRows(
        paths, ids,
        [](qsizetype, const auto &text) { return !blank(text); },
        nullptr);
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
