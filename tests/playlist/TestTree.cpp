/*
 * Builds test folder trees under a root with Qt calls and POSIX calls, and empties that root with
 * directory-relative POSIX calls when the object is destroyed. The constructor makes the root. The
 * helpers join root and relative path with '/' and return the full path, and file also creates the
 * parent folders it needs. The raw helpers skip Qt's decoding so names that are not valid in the
 * local encoding can be made. listedFolders reads a folder in readdir order so tests can predict
 * the scan's order.
 */
#include "TestTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TestTree::TestTree(QString root)
    : m_root(std::move(root))
{
    QDir().mkpath(m_root);
}

namespace {

// Fd-relative, so neither long paths nor raw names stop it.
void removeBelow(int dirFd)
{
    // The stream takes over the descriptor it is given, so a duplicate goes to fdopendir and dirFd
    // stays usable for fstatat, openat and unlinkat; closedir closes only the duplicate.
    const int fd = ::dup(dirFd);
    DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d)
        return;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW makes a link to a folder fail S_ISDIR, so the link itself is
        // unlinked in the else branch rather than followed out of the tree.
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            ::fchmodat(dirFd, e->d_name, 0755, 0);
            const int sub = ::openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (sub >= 0) {
                removeBelow(sub);
                ::close(sub);
            }
            ::unlinkat(dirFd, e->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, e->d_name, 0);
        }
    }
    ::closedir(d);
}

}

TestTree::~TestTree()
{
    // Opens the root itself, and returns quietly when it is already gone; only its contents are
    // removed, so the root folder stays in place.
    const int fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    removeBelow(fd);
    ::close(fd);
}

QString TestTree::path(const QString &relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QString TestTree::folder(const QString &relative) const
{
    const QString p = path(relative);
    QDir().mkpath(p);
    return p;
}

QString TestTree::file(const QString &relative) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    // Opening for writing creates the file empty, or truncates one already there; the QFile closes
    // it when it goes out of scope.
    f.open(QIODevice::WriteOnly);
    return p;
}

void TestTree::files(const QStringList &relatives) const
{
    for (const QString &r : relatives)
        file(r);
}

bool TestTree::fifo(const QString &relative) const
{
    return ::mkfifo(QFile::encodeName(path(relative)).constData(), 0644) == 0;
}

bool TestTree::link(const QString &relative, const QString &target) const
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()) == 0;
}

bool TestTree::rawFolder(const QByteArray &relative) const
{
    // The raw bytes are appended to the encoded root untouched; mkdir makes no parents, so a
    // nested name needs its parent made first.
    const QByteArray p = QFile::encodeName(m_root) + '/' + relative;
    return ::mkdir(p.constData(), 0755) == 0;
}

bool TestTree::rawFile(const QByteArray &relative) const
{
    const QByteArray p = QFile::encodeName(m_root) + '/' + relative;
    // O_EXCL makes an existing name count as a failure instead of reusing it.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QStringList TestTree::listedFolders(const QString &folder)
{
    QStringList names;
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return names;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // Flag 0 follows links, so a link to a folder is listed as a folder; names are decoded
        // from the local encoding before they are returned.
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            names.append(QFile::decodeName(name));
    }
    ::closedir(d);
    return names;
}
