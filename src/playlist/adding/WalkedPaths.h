#pragma once

#include "playfiles/PlayListReport.h"
#include "rebuild/CollectedErrors.h"
#include "trap/MessageBoxes.h"

#include <QStringList>

// What a walk on the worker hands back to the window's thread: the paths it
// found and the error boxes it could not show there.
struct WalkedPaths
{
    QStringList paths;
    QStringList errorBoxes;
    // The play lists read on the way.
    QList<PlayListRead> playLists;

    void keepErrors(const CollectedErrors &errors) { errorBoxes = errors.texts(); }

    // The walk's boxes, and the message about what its play lists did not
    // add, come before its paths join a list, as they would have on the
    // window's thread.
    void showErrors(MessageBoxes &boxes) const
    {
        for (const QString &box : errorBoxes)
            boxes.errorBox(box);
        const QString skipped = PlayListReport(playLists);
        if (!skipped.isEmpty())
            boxes.message(skipped);
    }
};
