/*
 * Times the settings writes and the SQLite list store with a large stored file list. Stored builds
 * a database in a temporary folder, fills the Files list, empties Folders, and mirrors the stored
 * paths and ids into a PathListModel, so edits made on the model reach the store. Each figure
 * builds its Stored first, outside the timed part, then times a single kind of change per run.
 * optionStep also reads how many bytes the process wrote, from /proc/self/io.
 */
#include "StoreFigures.h"

#include "ListStore.h"
#include "PathListModel.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

namespace StoreFigures {

namespace {

using Which = ListStore::Which;

// Bytes the process has handed to write() so far.
qint64 bytesWritten()
{
    // The wchar line counts bytes passed to write calls, whether or not they reached the disk; -1
    // comes back if the file cannot be read or has no such line.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A database of `entries` files and a model mirroring them.
struct Stored
{
    QTemporaryDir dir;
    // Initialised after dir, because members are built in declaration order, so the database path
    // lies inside the temporary folder.
    ListStore store{dir.filePath(QStringLiteral("lists.sqlite"))};
    PathListModel files;

    explicit Stored(int entries)
    {
        store.open();
        store.writeAll(Which::Files, collectionNames(entries));
        store.writeAll(Which::Folders, {});
        // Reading the rows back gives each path its store id, which mirror() pairs with the model
        // rows in the same order.
        const QVector<ListStore::Entry> stored = store.entries(Which::Files);
        QStringList paths;
        QVector<qint64> ids;
        paths.reserve(stored.size());
        ids.reserve(stored.size());
        for (const ListStore::Entry &e : stored) {
            paths.append(e.path);
            ids.append(e.id);
        }
        files.appendMany(paths);
        store.mirror(Which::Files, &files, ids);
    }
};

}

// Artist, album and track come from the index: for i = 417 the name is "Artist 2/Album 20/17 -
// Track title number 17" plus the tag. QString::arg fills every %3 with the same number, so 20
// files share an album folder and 200 share an artist folder.
QStringList collectionNames(int count, const QString &tag)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("/home/someone/Music/Artist %1/Album %2/%3 - Track title number %3%4.mp3")
                     .arg(i / 200)
                     .arg(i / 20)
                     .arg(i % 20)
                     .arg(tag);
    return names;
}

Samples optionStep(int entries, int runs, qint64 *bytes)
{
    Samples out;
    // The lists live beside the settings, as in the program.
    Stored lists(entries);
    const QString path = lists.dir.filePath(QLatin1String(SettingsStore::FileName));
    SettingsStore settings(path);
    for (const SettingKey &key : {SettingsKeys::Option1, SettingsKeys::Option2, SettingsKeys::Text1,
                                  SettingsKeys::LastFolder, SettingsKeys::LastFolderDot, SettingsKeys::Snapshot})
        settings.save(key, QStringLiteral("/home/someone/Music/a folder of some length"));
    settings.sync();
    *bytes = 0;
    // Each run times one save and its sync, which puts the write on disk; bytes keeps the largest
    // wchar difference of any run.
    for (int i = 0; i < runs; ++i) {
        const qint64 before = bytesWritten();
        QElapsedTimer t;
        t.start();
        // Alternates 41, 40, 41… from i = 0, so every save stores a value different from the last
        // one.
        settings.save(SettingsKeys::VolumeLevel, QString::number(i % 2 ? 40 : 41));
        settings.sync();
        out.add(t.nsecsElapsed() / 1e6);
        *bytes = qMax(*bytes, bytesWritten() - before);
    }
    return out;
}

Samples oneEntry(Change change, int entries, int runs)
{
    Samples out;
    Stored s(entries);
    for (int i = 0; i < runs; ++i) {
        // Recomputed each run, because Remove shrinks the list and Append grows it.
        const int middle = s.files.count() / 2;
        QElapsedTimer t;
        t.start();
        switch (change) {
        case Change::Append:
            s.files.append(QStringLiteral("/home/someone/Music/New/%1.mp3").arg(i));
            break;
        case Change::Remove:
            s.files.removeAt(middle);
            break;
        case Change::Move: {
            // One drag step: two texts swapped in one transaction.
            const ListStore::Batch step(s.store);
            const QString carried = s.files.item(middle);
            s.files.setItemText(middle, s.files.item(middle + 1));
            s.files.setItemText(middle + 1, carried);
            break;
        }
        }
        out.add(t.nsecsElapsed() / 1e6);
    }
    return out;
}

Samples addAtOnce(int entries, int runs)
{
    Samples out;
    const QStringList names = collectionNames(entries, QStringLiteral(" (added)"));
    for (int i = 0; i < runs; ++i) {
        // A fresh empty store each run; building it is not timed, only the append of all names.
        Stored s(0);
        QElapsedTimer t;
        t.start();
        s.files.appendMany(names);
        out.add(t.nsecsElapsed() / 1e6);
    }
    return out;
}

Samples openAndRead(int entries, int runs)
{
    Samples out;
    Stored s(entries);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ListStore store(s.store.path());
        store.open();
        const QVector<ListStore::Entry> read = store.entries(Which::Files);
        out.add(t.nsecsElapsed() / 1e6);
        // A short read throws away all samples, so the table shows n/a rather than a time for a
        // partial list.
        if (read.size() != entries)
            return Samples();
    }
    return out;
}

}
