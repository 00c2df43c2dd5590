/*
 * Hands the runner a three-stage job: the enqueued callable checks the owner and returns the work,
 * the work expands the lists, and the finish it returns reports, appends and rebuilds.
 */
#include "playfiles/PlayListAppend.h"

#include "PathListModel.h"
#include "playfiles/PlayListExpansion.h"
#include "playfiles/PlayListFormat.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QPointer>
#include <algorithm>

bool AppendExpandingPlayLists(const QStringList &paths, PathListModel &fileList, MessageBoxes &boxes,
                              ListJobRunner &runner, PlayListRebuilder &rebuilder, QObject *owner)
{
    if (std::none_of(paths.cbegin(), paths.cend(), [](const QString &p) { return PlayListFiles::isPlayList(p); }))
        return false;
    // A QPointer reads null once owner is destroyed, and each stage checks it before touching the
    // referenced objects.
    QPointer<QObject> alive(owner);
    runner.enqueue([alive, paths, &fileList, &boxes, &rebuilder]() -> ListJobRunner::Work {
        if (!alive)
            return {};
        return [alive, paths, &fileList, &boxes, &rebuilder]() -> ListJobRunner::Finish {
            const PlayListExpansion expanded = ExpandPlayLists(paths);
            return [alive, expanded, &fileList, &boxes, &rebuilder] {
                if (!alive)
                    return;
                // The message is shown before the append, so the user hears what was left out
                // before the list changes.
                const QString message = expanded.message();
                if (!message.isEmpty())
                    boxes.message(message);
                fileList.appendMany(expanded.paths);
                rebuilder.CorrelateListviewsWrapper();
            };
        };
    });
    return true;
}
