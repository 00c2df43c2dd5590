#pragma once

#include "tags/TrackTags.h"

#include <QString>
#include <QVariantMap>

namespace TrackMetadata {

// The track id when no file was played yet.
inline constexpr const char *NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The id of the n-th section played: every section is a track of its own,
// so listeners see a new one even when a file plays twice in a row.
QString trackId(quint64 section);

// The percent-encoded file:// URL of a local path.
QString fileUrl(const QString &path);


// The xesam/mpris map for a file; NoTrack alone when path is empty.
QVariantMap build(const QString &path, quint64 section, double durationSeconds, const TrackTags &tags);

}
