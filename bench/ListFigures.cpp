#include "ListFigures.h"

#include "PathListModel.h"
#include "adding/FolderTreeFiles.h"
#include "rebuild/CollectedErrors.h"
#include "rebuild/PlayListBuilder.h"
#include "settings/ListFormats.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>

namespace ListFigures {

Samples rebuild(const QString &tree, int runs, bool cold, qsizetype *found)
{
    Samples out;
    const PlayListBuilder builder;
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
        if (!found)
            find.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        find.start(QStringLiteral("find"), args);
        find.waitForFinished(-1);
        out.add(t.nsecsElapsed() / 1e6);
        if (found)
            *found = find.readAllStandardOutput().count('\n');
    }
    return out;
}

Samples saveLists(int files, int folders, int runs)
{
    Samples out;
    QTemporaryDir dir;
    QStringList fileList;
    fileList.reserve(files);
    for (int i = 0; i < files; ++i)
        fileList << QStringLiteral("/home/someone/Music/Artist %1/Album %2/%3 - Track title number %3.mp3")
                        .arg(i / 200)
                        .arg(i / 20)
                        .arg(i % 20);
    QStringList folderList;
    for (int i = 0; i < folders; ++i)
        folderList << QStringLiteral("/home/someone/Music/Collection %1/").arg(i);
    SettingsStore store(dir.filePath(QLatin1String(SettingsStore::FileName)));
    for (int i = 0; i < runs; ++i) {
        // A change, as after a command: the file is rewritten each time.
        fileList[i % files] += QLatin1Char(' ');
        QElapsedTimer t;
        t.start();
        store.save(QLatin1String(SettingsKeys::Files), ListFormats::fileListText(fileList));
        store.save(QLatin1String(SettingsKeys::FolderList), ListFormats::folderListText(folderList));
        store.sync();
        out.add(t.nsecsElapsed() / 1e6);
    }
    return out;
}

Samples addAllInFolder(const QString &tree, int runs, Samples *walkOnly, qsizetype *added)
{
    Samples out;
    QTemporaryDir dir;
    for (int i = 0; i < runs; ++i) {
        SettingsStore store(dir.filePath(QLatin1String(SettingsStore::FileName)));
        PathListModel fileList;
        PathListModel folderList;
        QElapsedTimer t;
        t.start();
        CollectedErrors errors;
        const QStringList files = FolderTreeFiles(tree, MusicRule().patterns(), errors);
        if (walkOnly)
            walkOnly->add(t.nsecsElapsed() / 1e6);
        fileList.appendMany(files);
        store.save(QLatin1String(SettingsKeys::Files), ListFormats::fileListText(fileList.items()));
        store.save(QLatin1String(SettingsKeys::FolderList), ListFormats::folderListText(folderList.items()));
        store.sync();
        out.add(t.nsecsElapsed() / 1e6);
        if (added)
            *added = fileList.count();
    }
    return out;
}

}
