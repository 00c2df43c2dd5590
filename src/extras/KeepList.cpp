/*
 * Keeps an in-memory copy of the keep list's bytes and its cleaned paths, and re-reads them
 * through refresh only when the file's size or modification time changes. Both contains and add
 * refresh first. add then appends one line to the cached bytes, writes the whole file with
 * QSaveFile, and records the new size and time so that its own write is not read back.
 */
#include "KeepList.h"

#include "files/WriteCheck.h"
#include "paths/FileUrl.h"
#include "playfiles/PlayListEntries.h"
#include "playfiles/PlayListText.h"
#include "playfiles/PlayListWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

KeepList::KeepList(QString path)
    : m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
}

QString KeepList::defaultPath()
{
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty())
        music = QDir::homePath();
    return music + QLatin1Char('/') + QLatin1String(DefaultName);
}

void KeepList::setPath(const QString &path)
{
    m_path = path.isEmpty() ? defaultPath() : path;
    m_kept.clear();
    m_bytes.clear();
    // A size and time of -1 never match a real file, so the next refresh reads the new path.
    m_readSize = m_readTime = -1;
}

bool KeepList::refresh()
{
    const QFileInfo info(m_path);
    // A missing list counts as empty; the first add then creates it.
    if (!info.exists()) {
        m_kept.clear();
        m_bytes.clear();
        m_readSize = m_readTime = -1;
        return true;
    }
    const qint64 time = info.lastModified().toMSecsSinceEpoch();
    if (info.size() == m_readSize && time == m_readTime)
        return true;
    QFile file(m_path);
    // On a read failure the earlier cached entries stay in place.
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    m_bytes = file.readAll();
    m_readSize = info.size();
    m_readTime = time;
    m_kept.clear();
    const std::optional<QString> text = PlayListText(m_bytes, true);
    // Bytes that give no text leave the list empty but are still kept, so add appends after them.
    if (!text)
        return true;
    // Relative entries and file: URLs are resolved against the list's own folder and cleaned, so
    // that contains and add compare like forms.
    const QDir folder = info.absoluteDir();
    for (const QString &entry : M3uEntries(*text).entries) {
        const QString local = entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? LocalPathOfFileUrl(entry)
                                                                                              : entry;
        if (!local.isEmpty())
            m_kept.insert(QDir::cleanPath(folder.absoluteFilePath(local)));
    }
    return true;
}

bool KeepList::contains(const QString &file)
{
    return refresh() && m_kept.contains(QDir::cleanPath(file));
}

KeepList::Outcome KeepList::add(const QString &file)
{
    m_error.clear();
    if (!refresh())
        return Outcome::Failed;
    const QString clean = QDir::cleanPath(file);
    if (m_kept.contains(clean))
        return Outcome::AlreadyKept;
    const QByteArray line = M3u8Line(clean);
    // An empty line from M3u8Line is taken as a name that cannot be written.
    if (line.isEmpty()) {
        m_error = QStringLiteral("A name with a line break cannot stand in a play list");
        return Outcome::Failed;
    }
    QByteArray bytes = m_bytes.isEmpty() ? QByteArray("#EXTM3U\n") : m_bytes;
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    bytes += line;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        m_error = whyNotWritable(m_path, bytes.size());
        if (m_error.isEmpty())
            m_error = out.errorString();
        return Outcome::Failed;
    }
    m_bytes = bytes;
    m_kept.insert(clean);
    const QFileInfo info(m_path);
    m_readSize = info.size();
    m_readTime = info.lastModified().toMSecsSinceEpoch();
    return Outcome::Added;
}
