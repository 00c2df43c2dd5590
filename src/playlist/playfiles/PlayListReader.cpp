/*
 * Reads one play-list file within the size limit, parses it by format through the entry parsers,
 * and sorts each entry by what it names on disk. resolve turns an entry into a clean local path or
 * marks it remote, and DropKindOf then decides whether a local path goes to files, missing or
 * notFollowed. Any failure returns at once with only list and failure set.
 */
#include "playfiles/PlayListReader.h"

#include "drop/DropEntry.h"
#include "paths/FileUrl.h"
#include "playfiles/PlayListEntries.h"
#include "playfiles/PlayListFormat.h"
#include "playfiles/PlayListText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

enum class Where { Local, Remote };

struct Resolved
{
    Where where = Where::Local;
    QString path;
};

Resolved resolve(const QString &entry, const QString &folder, bool uri)
{
    if (uri) {
        QUrl url(entry);
        if (url.isRelative())
            url = QUrl::fromLocalFile(folder + QLatin1Char('/')).resolved(url);
        // A file URL that gives an empty local path, and any other scheme, is kept as written and
        // counted as remote.
        const QString local = url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0
            ? LocalPathOfFileUrl(url.toString(QUrl::FullyEncoded))
            : QString();
        return local.isEmpty() ? Resolved{Where::Remote, entry} : Resolved{Where::Local, QDir::cleanPath(local)};
    }
    // Outside XSPF a "file:" entry is still decoded as a URL; other entries pass LooksLikeUrl
    // before they are taken as paths.
    if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString local = LocalPathOfFileUrl(entry);
        return local.isEmpty() ? Resolved{Where::Remote, entry} : Resolved{Where::Local, QDir::cleanPath(local)};
    }
    if (LooksLikeUrl(entry))
        return {Where::Remote, entry};
    // A relative path joins the list's folder: "../x.mp3" in /m/a gives /m/x.mp3 after cleanPath.
    if (QDir::isRelativePath(entry))
        return {Where::Local, QDir::cleanPath(folder + QLatin1Char('/') + entry)};
    return {Where::Local, QDir::cleanPath(entry)};
}

PlayListEntries entriesOf(PlayListFormat format, const QByteArray &bytes)
{
    if (format == PlayListFormat::Xspf)
        return XspfEntries(bytes);
    // M3U8 is UTF-8 by definition; the others may be in an older encoding.
    const std::optional<QString> text = PlayListText(bytes, format == PlayListFormat::M3u8);
    if (!text) {
        PlayListEntries none;
        none.failure = QStringLiteral("it is not a text file");
        return none;
    }
    return format == PlayListFormat::Pls ? PlsEntries(*text) : M3uEntries(*text);
}

}

PlayListRead ReadPlayList(const QString &listPath)
{
    PlayListRead out;
    out.list = listPath;
    const PlayListFormat format = PlayListFiles::formatOf(listPath);
    QFile file(listPath);
    if (format == PlayListFormat::None) {
        out.failure = QStringLiteral("it is not a play list");
        return out;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        out.failure = file.errorString();
        return out;
    }
    // Checked while open, so a file that grows meanwhile is still cut off.
    if (file.size() > PlayListFiles::MaxBytes) {
        out.failure = QStringLiteral("it is larger than %1 MB").arg(PlayListFiles::MaxBytes / (1024 * 1024));
        return out;
    }
    // One byte more than the limit is asked for, so a file that grew past the limit after the size
    // test still fails instead of being cut short silently.
    const QByteArray bytes = file.read(PlayListFiles::MaxBytes + 1);
    if (bytes.size() > PlayListFiles::MaxBytes) {
        out.failure = QStringLiteral("it is larger than %1 MB").arg(PlayListFiles::MaxBytes / (1024 * 1024));
        return out;
    }
    if (file.error() != QFileDevice::NoError) {
        out.failure = file.errorString();
        return out;
    }

    PlayListEntries entries = entriesOf(format, bytes);
    if (!entries.failure.isEmpty()) {
        out.failure = entries.failure;
        return out;
    }
    // Entries past the limit are only counted: with 100,005 entries, leftOut is 5 and only the
    // first 100,000 are looked up.
    if (entries.entries.size() > PlayListFiles::MaxEntries) {
        out.leftOut = entries.entries.size() - PlayListFiles::MaxEntries;
        entries.entries.resize(PlayListFiles::MaxEntries);
    }
    const QString folder = QFileInfo(listPath).absolutePath();
    for (const QString &entry : std::as_const(entries.entries)) {
        const Resolved resolved = resolve(entry, folder, entries.uris);
        if (resolved.where == Where::Remote) {
            out.remote.append(entry);
            continue;
        }
        switch (DropKindOf(resolved.path)) {
        case DropKind::Unreadable:
            out.missing.append(resolved.path);
            break;
        // An entry of the Other kind is dropped without being reported in any group.
        case DropKind::Other:
            break;
        case DropKind::Folder:
            out.notFollowed.append(resolved.path);
            break;
        case DropKind::File:
            // A play list named inside a list is not read, so one list cannot pull in another or
            // itself.
            if (PlayListFiles::isPlayList(resolved.path))
                out.notFollowed.append(resolved.path);
            else
                out.files.append(resolved.path);
            break;
        }
    }
    return out;
}
