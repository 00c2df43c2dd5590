#include "playfiles/PlayListWriter.h"

#include "files/WriteCheck.h"

#include <QSaveFile>
#include <QUrl>

PlayListWrite WriteM3u8(const QString &listPath, const QStringList &paths)
{
    PlayListWrite out;
    QByteArray bytes("#EXTM3U\n");
    for (const QString &path : paths) {
        const QByteArray line = M3u8Line(path);
        if (line.isEmpty())
            out.skipped.append(path);
        bytes += line;
    }
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // QSaveFile's own text often names only the temporary file.
        out.failure = whyNotWritable(listPath, bytes.size());
        if (out.failure.isEmpty())
            out.failure = file.errorString();
    }
    return out;
}

QByteArray M3u8Line(const QString &path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return QByteArray();
    // A reader trims the blanks around a line, so a name that ends in one
    // goes as a file URL, whose encoding keeps it.
    QByteArray line = path != path.trimmed() ? QUrl::fromLocalFile(path).toEncoded() : path.toUtf8();
    line += '\n';
    return line;
}
