/*
 * Builds the MPRIS Metadata map for the section now playing, turning a path, a section number, a
 * length and tags into xesam and mpris keys.
 */
#include "TrackMetadata.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace TrackMetadata {

QString trackId(quint64 section)
{
    // Section 7 gives '/org/tessaloop/Tessaloop/section/7', so each section has its own id.
    return QStringLiteral("/org/tessaloop/Tessaloop/section/%1").arg(section);
}

QString fileUrl(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

QVariantMap build(const QString &path, quint64 section, double durationSeconds, const TrackTags &tags)
{
    QVariantMap m;
    // With no path, the map holds only the NoTrack id.
    if (path.isEmpty()) {
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QLatin1String(NoTrack))));
        return m;
    }
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId(section))));
    m.insert(QStringLiteral("xesam:url"), fileUrl(path));
    m.insert(QStringLiteral("xesam:title"), TrackNames::title(path, tags));
    if (!tags.artists.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), tags.artists);
    if (!tags.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), tags.album);
    // The length is in microseconds and is left out when zero, negative or not finite: 183.5 s
    // gives 183500000.
    if (durationSeconds > 0.0 && std::isfinite(durationSeconds))
        m.insert(QStringLiteral("mpris:length"), qlonglong(std::llround(durationSeconds * 1e6)));
    return m;
}

}
