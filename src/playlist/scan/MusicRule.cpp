/*
 * Derives every form of the music rule from one of two extension lists: patterns splits the list,
 * and the chooser filter and media types are built from those patterns. The settings value
 * round-trips through fromSetting and settingValue.
 */
#include "scan/MusicRule.h"

#include <QMimeDatabase>

namespace {

constexpr const char *Mp3Extensions = "mp3";
constexpr const char *AudioExtensions = "mp3;flac;ogg;oga;opus;m4a;wav;aif;aiff;wv";
constexpr const char *Mp3Filter = "MP3 Files (*.mp3)";
constexpr const char *AudioFilterName = "Audio Files";

}

QString MusicRule::extensionList() const
{
    return QLatin1String(m_kind == AllAudio ? AudioExtensions : Mp3Extensions);
}

QStringList MusicRule::patterns() const
{
    QStringList out;
    for (const QString &extension : extensionList().split(QLatin1Char(';'))) {
        if (!extension.trimmed().isEmpty())
            out.append(QStringLiteral("*.") + extension.trimmed());
    }
    return out;
}

QString MusicRule::chooserFilter() const
{
    if (m_kind == Mp3Only)
        return QLatin1String(Mp3Filter);
    // For all audio this yields "Audio Files (*.mp3 *.flac *.ogg …)", one pattern per extension,
    // joined by spaces.
    return QLatin1String(AudioFilterName) + QStringLiteral(" (") + patterns().join(QLatin1Char(' '))
        + QLatin1Char(')');
}

QStringList MusicRule::mimeTypes() const
{
    const QMimeDatabase types;
    QStringList out;
    for (const QString &pattern : patterns()) {
        // A pattern such as "*.flac" becomes the name "a.flac", which is matched by extension
        // only; unknown extensions give the default type and are skipped, and repeated types are
        // listed once.
        const QMimeType type = types.mimeTypeForFile(QStringLiteral("a") + pattern.mid(1), QMimeDatabase::MatchExtension);
        if (!type.isDefault() && !out.contains(type.name()))
            out.append(type.name());
    }
    return out;
}

MusicRule MusicRule::fromSetting(const QString &value)
{
    // The value is trimmed first, so " 1 " counts as all audio, while an empty string or "2" means
    // MP3 only.
    return value.trimmed() == QLatin1String("1") ? AllAudio : Mp3Only;
}

QString MusicRule::settingValue() const
{
    return m_kind == AllAudio ? QStringLiteral("1") : QStringLiteral("0");
}
