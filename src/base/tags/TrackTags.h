#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What a file's tags say; empty texts where they say nothing.
struct TrackTags
{
    QString title;
    QStringList artists;
    QString album;
    bool operator==(const TrackTags &) const = default;
};

Q_DECLARE_METATYPE(TrackTags)

namespace TrackNames {
// The tag's title, or else the file name without its extension.
QString title(const QString &path, const TrackTags &tags);
// What the window calls the file: "Artist – Title" when both are tagged, else
// the title alone, else the file name without its extension.
QString name(const QString &path, const TrackTags &tags);
}
