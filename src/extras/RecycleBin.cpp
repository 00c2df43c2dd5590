#include "RecycleBin.h"

#include "files/HomeTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecycleBin {

namespace {

constexpr const char InfoSuffix[] = ".trashinfo";

// A step that went wrong, with what to tell the user.
struct Failed
{
    QString reason;
};

[[noreturn]] void fail(int error)
{
    throw Failed{qt_error_string(error)};
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The device of the path or, while it does not exist yet, of the nearest
// folder above it: that is where the home trash will be made.
bool deviceOfNearest(QByteArray path, dev_t &device)
{
    struct stat st;
    for (;;) {
        if (::stat(path.constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        if (path == "/")
            return false;
        path = parentOf(path);
    }
}

// Like mkdir -p, with the 0700 that per-user data folders get.
bool makePath(const QByteArray &folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (folder == "/" || !makePath(parentOf(folder)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

// A trash folder on a shared mount is used only when it is a real folder
// (not a link someone planted) that belongs to this user.
bool ownFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The top of the mount that holds folder: the highest folder above it on
// the same device.
QByteArray topOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const QByteArray up = parentOf(folder);
        struct stat st;
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

QByteArray trashAtTop(const QByteArray &top)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = join(top, ".Trash");
    struct stat st;
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = join(shared, uid);
        if (ownFolder(mine))
            return mine;
    }
    const QByteArray own = join(top, ".Trash-" + uid);
    if (ownFolder(own))
        return own;
    return {};
}

void ensureFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        fail(errno);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        fail(errno);
    if (!S_ISDIR(st.st_mode))
        fail(ENOTDIR);
}

// The n-th name tried for the file in the trash: the name itself, then
// "name.2.ext" and so on, cut so that the information file's name fits.
QByteArray candidate(const QByteArray &name, int n)
{
    QByteArray stem = name;
    QByteArray ext;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0 && name.size() - dot <= 16) {
        stem = name.left(dot);
        ext = name.mid(dot);
    }
    const QByteArray counter = n > 1 ? '.' + QByteArray::number(n) : QByteArray();
    const qsizetype room = NAME_MAX - qsizetype(sizeof(InfoSuffix) - 1) - counter.size() - ext.size();
    if (stem.size() > room) {
        qsizetype cut = room;
        // Never in the middle of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return stem + counter + ext;
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// rename() that never replaces a file already in the trash. File systems
// without RENAME_NOREPLACE get a check just before the rename.
bool moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

Result send(const QString &path)
{
    if (path.isEmpty())
        fail(ENOENT);
    const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (absolute.contains('\0'))
        fail(EINVAL);
    const QByteArray name = absolute.mid(absolute.lastIndexOf('/') + 1);
    if (name.isEmpty())
        fail(EINVAL);

    // The real folder, so the stored place is the one a restore goes back to
    // and the mount top is found by walking up through real folders.
    char real[PATH_MAX];
    if (!::realpath(parentOf(absolute).constData(), real))
        fail(errno);
    const QByteArray folder(real);
    const QByteArray original = join(folder, name);
    struct stat st;
    if (::lstat(original.constData(), &st) != 0)
        fail(errno);
    struct stat folderSt;
    if (::stat(folder.constData(), &folderSt) != 0)
        fail(errno);

    QByteArray trash;
    QByteArray storedPath;
    const QByteArray home = QFile::encodeName(homeTrashFolder());
    dev_t homeDevice = 0;
    if (deviceOfNearest(home, homeDevice) && homeDevice == folderSt.st_dev) {
        if (!makePath(home))
            fail(errno);
        trash = home;
        storedPath = original;
    } else {
        const QByteArray top = topOf(folder, folderSt.st_dev);
        trash = trashAtTop(top);
        if (trash.isEmpty())
            throw Failed{QStringLiteral("There is no trash on the file system mounted at %1, and the file "
                                        "cannot reach the trash in the home folder from there")
                             .arg(QFile::decodeName(top))};
        // Mount trashes store the place relative to the mount's top, so a
        // restore still works when the medium is mounted elsewhere.
        storedPath = original.mid(top == "/" ? 1 : top.size() + 1);
    }

    const QByteArray filesFolder = trash + "/files";
    const QByteArray infoFolder = trash + "/info";
    ensureFolder(filesFolder);
    ensureFolder(infoFolder);

    const QByteArray info = "[Trash Info]\nPath=" + encodePath(storedPath) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';

    for (int n = 1; n <= 100000; ++n) {
        const QByteArray trashedName = candidate(name, n);
        const QByteArray target = join(filesFolder, trashedName);
        struct stat taken;
        if (::lstat(target.constData(), &taken) == 0)
            continue;
        // The information file comes first and is made exclusively: it
        // claims the name against other programs trashing at the same time.
        const QByteArray infoFile = join(infoFolder, trashedName + InfoSuffix);
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
        }
        const bool written = writeAll(fd, info);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoFile.constData());
            fail(written ? EIO : writeError);
        }
        if (moveWithoutReplacing(original, target)) {
            Result r;
            r.moved = true;
            r.trashedPath = QFile::decodeName(target);
            r.infoPath = QFile::decodeName(infoFile);
            return r;
        }
        const int moveError = errno;
        ::unlink(infoFile.constData());
        if (moveError != EEXIST)
            fail(moveError);
    }
    fail(EEXIST);
}

}

QByteArray encodePath(const QByteArray &path)
{
    return path.toPercentEncoding("/");
}

QString failureText(const QString &path, const QString &reason)
{
    return QStringLiteral("This file could not be moved to the trash:\n%1\n\n%2.").arg(path, reason);
}

Restored restore(const QString &trashedPath, const QString &infoPath, const QString &originalPath)
{
    Restored out;
    const QByteArray from = QFile::encodeName(trashedPath);
    const QByteArray to = QFile::encodeName(originalPath);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) {
        out.reason = errno == ENOENT ? QStringLiteral("It is no longer in the trash (the trash was emptied, or "
                                                      "the file was restored or removed there)")
                                     : qt_error_string(errno);
        return out;
    }
    if (::lstat(to.constData(), &st) == 0) {
        out.reason = QStringLiteral("Another file is at its old place now; it lies in the trash as %1").arg(trashedPath);
        return out;
    }
    // The user's own folder, made again as a file manager would (umask applies).
    if (!QDir().mkpath(QFileInfo(originalPath).absolutePath())) {
        out.reason = QStringLiteral("Its folder %1 could not be made again").arg(QFileInfo(originalPath).absolutePath());
        return out;
    }
    if (!moveWithoutReplacing(from, to)) {
        out.reason = errno == EEXIST
            ? QStringLiteral("Another file is at its old place now; it lies in the trash as %1").arg(trashedPath)
            : qt_error_string(errno);
        return out;
    }
    ::unlink(QFile::encodeName(infoPath).constData());
    out.restored = true;
    return out;
}

}

RecycleBin::Result SendToRecycleBin(const QString &path, int mode)
{
    if (mode != RecycleBin::ToTrash) {
        RecycleBin::Result r;
        r.reason = QStringLiteral("Files are only ever moved to the trash");
        return r;
    }
    try {
        return RecycleBin::send(path);
    } catch (const RecycleBin::Failed &f) {
        RecycleBin::Result r;
        r.reason = f.reason;
        return r;
    }
}
