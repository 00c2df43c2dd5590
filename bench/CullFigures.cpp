/*
 * Times two culling operations on real files in a scratch folder; each figure returns its own
 * Samples, or empty Samples when any run fails. restore makes a file, sends it to the trash and
 * records it in a ListeningStore, then times only the lookup, the move back and the removal of the
 * record. keep fills a KeepList with entries and times each further addition.
 */
#include "CullFigures.h"

#include "KeepList.h"
#include "ListeningStore.h"
#include "RecycleBin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace CullFigures {

namespace {

// A file of a few megabytes, as an MP3 of some minutes is.
void makeFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // A 5 MiB file of one repeated byte; only its size matters.
    f.write(QByteArray(5 * 1024 * 1024, 'x'));
}

}

// qputenv changes this process's environment for the rest of its life, so any later code in the
// bench also sees this XDG_DATA_HOME.
Samples restore(const QString &folder, int runs)
{
    Samples out;
    QDir().mkpath(folder + QStringLiteral("/music"));
    ListeningStore store(folder + QStringLiteral("/listening.sqlite"));
    if (!store.open())
        return out;
    // The trash of the bench's home, on the same file system as the file.
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toUtf8());
    for (int i = 0; i < runs; ++i) {
        const QString path = folder + QStringLiteral("/music/song %1.mp3").arg(i);
        makeFile(path);
        const RecycleBin::Result sent = SendToRecycleBin(path, RecycleBin::ToTrash);
        if (!sent.moved)
            return Samples();
        // The id passed here is 0; the stored entry's id is read back through lastTrashed before
        // removal.
        ListeningStore::Trashed trashed{0, path, sent.trashedPath, sent.infoPath, 1};
        store.pushTrashed(trashed, 100);

        QElapsedTimer t;
        t.start();
        // The clock starts after the trashing, so only the restore side is measured.
        const std::optional<ListeningStore::Trashed> last = store.lastTrashed();
        const RecycleBin::Restored done = RecycleBin::restore(last->trashedPath, last->infoPath, last->original);
        store.removeTrashed(last->id);
        out.add(t.nsecsElapsed() / 1e6);
        if (!done.restored)
            return Samples();
        // Removing the restored file keeps the music folder from growing across runs.
        QFile::remove(path);
    }
    return out;
}

Samples keep(const QString &folder, int runs, int alreadyKept)
{
    Samples out;
    const QString listPath = folder + QStringLiteral("/keep.m3u8");
    QFile::remove(listPath);
    KeepList list(listPath);
    // The fillers are added before any clock runs, so each timed add goes to a list already
    // holding alreadyKept entries plus the earlier runs' files.
    for (int i = 0; i < alreadyKept; ++i)
        list.add(folder + QStringLiteral("/music/Some Artist/Some Album/%1 - a song of some length.mp3").arg(i));
    for (int i = 0; i < runs; ++i) {
        const QString file = folder + QStringLiteral("/music/kept/%1.mp3").arg(i);
        QElapsedTimer t;
        t.start();
        const KeepList::Outcome outcome = list.add(file);
        out.add(t.nsecsElapsed() / 1e6);
        // Each run adds a new name, so any outcome other than Added counts as a failure and voids
        // the whole figure.
        if (outcome != KeepList::Outcome::Added)
            return Samples();
    }
    return out;
}

}
