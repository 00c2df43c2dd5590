/*
 * Works out, as a sentence for the user, why a file could not be rewritten, by trying each step on
 * disk. It stats the file and opens it for writing without truncation. It then makes a temporary
 * file in the folder, fills it with the expected number of bytes, syncs it and removes it.
 * becauseOf turns an errno into the sentence, and whyNoFolder, when the folder is missing, climbs
 * to the nearest existing folder above to explain.
 */
#include "files/WriteCheck.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Permission errors call the named file or folder read-only, and disk errors name the disk that
// holds the path. Any other error gives the path followed by the system's own text for that error.
QString becauseOf(int error, const QString &what, const QString &path)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("the %1 %2 is read-only").arg(what, path);
    case EROFS:
        return QStringLiteral("the disk that holds %1 is mounted read-only").arg(path);
    case ENOSPC:
        return QStringLiteral("the disk that holds %1 is full").arg(path);
    case EDQUOT:
        return QStringLiteral("the disk quota for %1 is used up").arg(path);
    default:
        return QStringLiteral("%1: %2").arg(path, errorText(error));
    }
}

// The nearest folder above that exists says why this one is not there.
QString whyNoFolder(const QString &folder, int error)
{
    const QString cannot = QStringLiteral("the folder %1 cannot be made: ").arg(folder);
    QString above = folder;
    struct stat st;
    for (;;) {
        // QFileInfo::path of the root is the root itself, so a climb that finds nothing ends there
        // with the original error.
        const QString up = QFileInfo(above).path();
        if (up == above)
            return cannot + errorText(error);
        above = up;
        if (::stat(QFile::encodeName(above).constData(), &st) == 0)
            break;
    }
    if (!S_ISDIR(st.st_mode))
        return cannot + QStringLiteral("%1 is a file, not a folder").arg(above);
    // The folder that exists must allow both writing and entering before a new folder can be made
    // inside it.
    if (::faccessat(AT_FDCWD, QFile::encodeName(above).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return cannot + becauseOf(errno, QStringLiteral("folder"), above);
    return cannot + errorText(error);
}

}

QString whyNotWritable(const QString &path, qint64 bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();
    struct stat st;
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("%1 is a folder, not a file").arg(path);
        // Opened without truncation: the file stays as it is.
        const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return becauseOf(errno, QStringLiteral("file"), path);
        ::close(fd);
    } else if (errno != ENOENT) {
        return becauseOf(errno, QStringLiteral("file"), path);
    }
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return whyNoFolder(folder, errno);

    // The new version is written beside the old one first; try that with as
    // many bytes, which finds a full disk too.
    QByteArray probeName = QFile::encodeName(folder) + "/.write-check-XXXXXX";
    const int fd = ::mkstemp(probeName.data());
    if (fd < 0)
        return becauseOf(errno, QStringLiteral("folder"), folder);
    int error = 0;
    const QByteArray block(64 * 1024, '\n');
    // At least one byte is written, so a size of zero still probes the disk. EINTR is retried, and
    // a short write simply loops on the rest.
    for (qint64 left = qMax<qint64>(bytes, 1); left > 0 && error == 0;) {
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(qMin<qint64>(left, block.size())));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            left -= n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probeName.constData());
    return error == 0 ? QString() : becauseOf(error, QStringLiteral("file"), path);
}
