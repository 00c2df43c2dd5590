/*
 * Times three ways of finding the MP3s of a folder tree: the program's play-list rebuild, the find
 * command, and the add-all-in-folder path that walks the tree and writes the file list. Each
 * figure repeats runs times; a cold run drops the page cache first, and if that fails the whole
 * figure comes back empty. The optional out-parameters get the count from the last run, so a
 * caller can check that the three ways agree.
 */
#include "ListFigures.h"

#include "ListStore.h"
#include "PathListModel.h"
#include "adding/FolderTreeFiles.h"
#include "rebuild/CollectedErrors.h"
#include "rebuild/PlayListBuilder.h"

#include <QProcess>
#include <QTemporaryDir>

namespace ListFigures {

Samples rebuild(const QString &tree, int runs, bool cold, qsizetype *found)
{
    Samples out;
    const PlayListBuilder builder;
    // The tree is passed as its only entry, with a trailing slash.
    const QStringList entries{tree + QLatin1Char('/')};
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            return Samples();
        QElapsedTimer t;
        t.start();
        const PlayListBuild result = builder.build({}, entries);
        out.add(t.nsecsElapsed() / 1e6);
        if (found)
            *found = result.playList.size();
    }
    return out;
}

Samples find(const QString &tree, bool readable, int runs, bool cold, qsizetype *found)
{
    Samples out;
    QStringList args{tree, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-iname"),
                     QStringLiteral("*.mp3")};
    if (readable)
        args << QStringLiteral("-readable");
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            return Samples();
        QProcess find;
        // Without a count wanted, the output goes to the null device and is never read.
        if (!found)
            find.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        find.start(QStringLiteral("find"), args);
        find.waitForFinished(-1);
        out.add(t.nsecsElapsed() / 1e6);
        // find prints one path per line, so the number of newlines is the number of files found.
        if (found)
            *found = find.readAllStandardOutput().count('\n');
    }
    return out;
}

Samples addAllInFolder(const QString &tree, int runs, Samples *walkOnly, qsizetype *added)
{
    Samples out;
    for (int i = 0; i < runs; ++i) {
        // Each run gets a new temporary folder and an empty list store mirrored into a fresh
        // model, so every run appends to an empty list.
        QTemporaryDir dir;
        ListStore store(dir.filePath(QStringLiteral("lists.sqlite")));
        store.open();
        PathListModel fileList;
        store.writeAll(ListStore::Which::Files, {});
        store.mirror(ListStore::Which::Files, &fileList, {});
        QElapsedTimer t;
        t.start();
        CollectedErrors errors;
        // walkOnly is read from the same clock before the append, so the total minus walkOnly is
        // the append and its store write.
        const QStringList files = FolderTreeFiles(tree, MusicRule().patterns(), errors);
        if (walkOnly)
            walkOnly->add(t.nsecsElapsed() / 1e6);
        // On disk when this returns.
        fileList.appendMany(files);
        out.add(t.nsecsElapsed() / 1e6);
        if (added)
            *added = fileList.count();
    }
    return out;
}

}
