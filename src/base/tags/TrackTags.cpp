/*
 * Picks a track's display title and name from its tags, falling back to the file name.
 */
#include "tags/TrackTags.h"

#include <QFileInfo>

namespace TrackNames {

QString title(const QString &path, const TrackTags &tags)
{
    if (!tags.title.trimmed().isEmpty())
        return tags.title;
    const QFileInfo info(path);
    // completeBaseName drops only the last suffix: "a.b.mp3" gives "a.b".
    const QString base = info.completeBaseName();
    // ".mp3" alone has no base name; show it whole.
    return base.isEmpty() ? info.fileName() : base;
}

QString name(const QString &path, const TrackTags &tags)
{
    const QString artists = tags.artists.join(QStringLiteral(", ")).trimmed();
    if (!artists.isEmpty() && !tags.title.trimmed().isEmpty())
        return artists + QStringLiteral(" \u2013 ") + tags.title;
    return title(path, tags);
}

}
