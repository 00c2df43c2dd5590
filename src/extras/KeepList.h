#pragma once

#include <QSet>
#include <QString>

// The list of files the user chose to keep while culling: an M3U8 file that
// any player opens, one path a line. Made with "#EXTM3U" when first needed.
// A file is kept once: one already in the list is not added again. Each
// addition writes the whole list anew beside it and renames it into place,
// so a crash leaves either the old list or the new one, never half of one.
class KeepList
{
public:
    static constexpr const char *DefaultName = "Tessaloop keep.m3u8";

    explicit KeepList(QString path = QString());

    // Where the list is; the default lies in the user's music folder.
    QString path() const { return m_path; }
    void setPath(const QString &path);
    static QString defaultPath();

    enum class Outcome { Added, AlreadyKept, Failed };
    // Adds the file; on a failure error() says why.
    Outcome add(const QString &file);
    QString error() const { return m_error; }

    // The file is in the list as it was last read (read again when it changed
    // on disk).
    bool contains(const QString &file);

private:
    // Reads the list when it changed since the last read; false when it
    // exists but cannot be read.
    bool refresh();

    QString m_path;
    QString m_error;
    QSet<QString> m_kept;
    QByteArray m_bytes;
    qint64 m_readSize = -1;
    qint64 m_readTime = -1;
};
