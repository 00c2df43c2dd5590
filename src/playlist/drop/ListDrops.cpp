#include "drop/ListDrops.h"

#include "PathListModel.h"
#include "adding/FolderTreeFiles.h"
#include "files/FileChecks.h"
#include "paths/CleanPath.h"
#include "rebuild/CollectedErrors.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QList>
#include <QPointer>

#include <utility>

#include <sys/stat.h>

namespace {

enum class Kind { Unreadable, Folder, Other };

Kind kindOf(const QString &path)
{
    struct stat st;
    if (!statPath(path, st))
        return Kind::Unreadable;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

struct Walked
{
    QStringList paths;
    QStringList errorBoxes;
};

}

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

void ListDrops::ListView1_OLEDragDrop(const QStringList &paths)
{
    QList<std::pair<QString, Kind>> dropped;
    bool anyFolder = false;
    for (const QString &p : paths) {
        const Kind kind = kindOf(p);
        if (kind == Kind::Unreadable)
            continue;
        dropped.append({p, kind});
        anyFolder = anyFolder || kind == Kind::Folder;
    }
    if (!anyFolder) {
        // Nothing to walk: the files show at once, even while a rebuild runs.
        QStringList files;
        for (const auto &[path, kind] : std::as_const(dropped))
            files.append(path);
        m_fileList.appendMany(files);
        m_rebuilder.CorrelateListviewsWrapper();
        return;
    }

    QPointer<ListDrops> self(this);
    m_runner.enqueue([self, dropped]() -> ListJobRunner::Work {
        if (!self)
            return {};
        return [self, dropped]() -> ListJobRunner::Finish {
            CollectedErrors errors;
            Walked walked;
            for (const auto &[path, kind] : dropped) {
                if (kind == Kind::Folder)
                    walked.paths.append(FolderTreeFiles(path, QLatin1String(AllFiles), errors));
                else
                    walked.paths.append(path);
            }
            walked.errorBoxes = errors.texts();
            return [self, walked] {
                if (!self)
                    return;
                for (const QString &box : walked.errorBoxes)
                    self->m_boxes.errorBox(box);
                self->m_fileList.appendMany(walked.paths);
                self->m_rebuilder.CorrelateListviewsWrapper();
            };
        };
    });
}

void ListDrops::ListView3_OLEDragDrop(const QStringList &paths)
{
    QStringList folders;
    QStringList files;
    for (const QString &p : paths) {
        switch (kindOf(p)) {
        case Kind::Folder:
            folders.append(CleanPath(p + QLatin1Char('/')));
            break;
        case Kind::Other:
            files.append(p);
            break;
        case Kind::Unreadable:
            break;
        }
    }
    m_folderList.appendMany(folders);
    m_fileList.appendMany(files);
    m_rebuilder.CorrelateListviewsWrapper();
}
