/*
 * Reads the local paths out of drag data; OffersFiles accepts a drag exactly when that list is not
 * empty.
 */
#include "drop/DroppedPaths.h"

#include <QMimeData>
#include <QUrl>

QStringList DroppedPaths(const QMimeData *data)
{
    QStringList paths;
    // A null pointer or data without URLs gives an empty list.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

bool OffersFiles(const QMimeData *data)
{
    return !DroppedPaths(data).isEmpty();
}
