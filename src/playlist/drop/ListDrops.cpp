/*
 * Adds dropped paths to the two lists. A file-list drop sorts paths with DropKindOf; with no
 * folder among them it appends at once, after offering the files to the play-list hand-off.
 * Otherwise the whole drop becomes one job: its work walks the folders and expands play lists in
 * drop order, and its finish shows errors, appends and rebuilds. A folder-list drop needs no job:
 * it sorts paths with FolderListDropEntry and appends to both lists before one rebuild.
 */
#include "drop/ListDrops.h"

#include "PathListModel.h"
#include "adding/FolderTreeFiles.h"
#include "adding/WalkedPaths.h"
#include "drop/DropEntry.h"
#include "playfiles/PlayListAppend.h"
#include "playfiles/PlayListExpansion.h"
#include "rebuild/CollectedErrors.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QList>
#include <QPointer>

#include <utility>

ListDrops::ListDrops(PathListModel &fileList, PathListModel &folderList, MessageBoxes &boxes, ListJobRunner &runner,
                     PlayListRebuilder &rebuilder, QObject *parent)
    : QObject(parent)
    , m_fileList(fileList)
    , m_folderList(folderList)
    , m_boxes(boxes)
    , m_runner(runner)
    , m_rebuilder(rebuilder)
{
}

void ListDrops::dropOnFileList(const QStringList &paths)
{
    QList<std::pair<QString, DropKind>> dropped;
    bool anyFolder = false;
    for (const QString &p : paths) {
        const DropKind kind = DropKindOf(p);
        // Skipped paths leave no trace, not even a message.
        if (kind == DropKind::Unreadable || kind == DropKind::Other)
            continue;
        dropped.append({p, kind});
        anyFolder = anyFolder || kind == DropKind::Folder;
    }
    // Only a drop without folders goes to AppendExpandingPlayLists; a true result means it has
    // taken over the append and the rebuild.
    if (!anyFolder) {
        QStringList files;
        for (const auto &[path, kind] : std::as_const(dropped))
            files.append(path);
        if (AppendExpandingPlayLists(files, m_fileList, m_boxes, m_runner, m_rebuilder, this))
            return;
        // Nothing to walk or read: the files show at once, even while a rebuild runs.
        m_fileList.appendMany(files);
        m_rebuilder.CorrelateListviewsWrapper();
        return;
    }

    QPointer<ListDrops> self(this);
    // The patterns come from the rebuilder's music rule at the moment of the drop.
    const QStringList patterns = m_rebuilder.musicRule().patterns();
    m_runner.enqueue([self, dropped, patterns]() -> ListJobRunner::Work {
        if (!self)
            return {};
        return [self, dropped, patterns]() -> ListJobRunner::Finish {
            CollectedErrors errors;
            WalkedPaths walked;
            QStringList files;
            // Files are gathered and flushed before each folder, so every run of files keeps its
            // place: dropping a.mp3, /f and b.mp3 gives a.mp3, then the files of /f, then b.mp3.
            const auto flushFiles = [&] {
                // Play lists among the files give their entries in their place.
                PlayListExpansion expanded = ExpandPlayLists(files);
                walked.paths.append(expanded.paths);
                walked.playLists.append(expanded.reads);
                files.clear();
            };
            for (const auto &[path, kind] : dropped) {
                if (kind == DropKind::Folder) {
                    flushFiles();
                    // No trap is passed, so a folder inside that cannot be listed is skipped in
                    // silence, while scan failures still go to errors.
                    walked.paths.append(FolderTreeFiles(path, patterns, errors));
                } else {
                    files.append(path);
                }
            }
            // Flushes the files that follow the last folder.
            flushFiles();
            walked.keepErrors(errors);
            return [self, walked] {
                if (!self)
                    return;
                walked.showErrors(self->m_boxes);
                self->m_fileList.appendMany(walked.paths);
                self->m_rebuilder.CorrelateListviewsWrapper();
            };
        };
    });
}

void ListDrops::dropOnFolderList(const QStringList &paths)
{
    QStringList folders;
    QStringList files;
    for (const QString &p : paths) {
        const DropEntry entry = FolderListDropEntry(p);
        if (entry.kind == DropKind::Folder)
            folders.append(entry.text);
        else if (entry.kind == DropKind::File)
            files.append(entry.text);
    }
    // Each list keeps the drop's order among its own entries; folders and files go to separate
    // lists.
    m_folderList.appendMany(folders);
    m_fileList.appendMany(files);
    m_rebuilder.CorrelateListviewsWrapper();
}
