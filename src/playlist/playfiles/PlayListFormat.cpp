/*
 * Tells the play-list format from the extension after the last dot, compared in lower case; the
 * chooser filter lists the same four extensions.
 */
#include "playfiles/PlayListFormat.h"

namespace PlayListFiles {

PlayListFormat formatOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot followed by a "/" belongs to a folder name, so "a.m3u/x" has no extension.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return PlayListFormat::None;
    const QString extension = path.mid(dot + 1).toLower();
    if (extension == QLatin1String("m3u"))
        return PlayListFormat::M3u;
    if (extension == QLatin1String("m3u8"))
        return PlayListFormat::M3u8;
    if (extension == QLatin1String("pls"))
        return PlayListFormat::Pls;
    if (extension == QLatin1String("xspf"))
        return PlayListFormat::Xspf;
    return PlayListFormat::None;
}

QString chooserFilter()
{
    return QStringLiteral("Play Lists (*.m3u *.m3u8 *.pls *.xspf)");
}

}
