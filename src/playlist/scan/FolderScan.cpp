#include "scan/FolderScan.h"

#include "files/PseudoFiles.h"
#include "paths/OddChars.h"
#include "scan/DescentRule.h"
#include "scan/DirectoryReader.h"
#include "scan/FolderFileCollector.h"
#include "trap/ErrorTrap.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// Statement numbers of the scan, for its error box.
constexpr int LineCreateScanner = 100;
constexpr int LineAppendLevel = 130;

struct Folder
{
    QString path; // as the set holds it, ending in "/"
    QByteArray native; // the same, as the file system takes it
    bool mountTrash = false;
    // The device of the folder it was found in; 0 for the caller's own entries.
    dev_t parentDevice = 0;
};

enum class Outcome {
    NotFolder, // not a directory (or not reachable): not walked, not kept
    Removed, // unreadable: out of the set
    Refused, // trash, or walked before: not walked, not kept
    Unlisted, // a folder whose listing failed otherwise: kept, not walked
    Walked, // listed: kept
};

bool isRemovalError(int error)
{
    return error == EACCES || error == ENOENT || error == ENOTDIR;
}

std::string_view lastName(const QByteArray &native)
{
    qsizetype end = native.size();
    while (end > 1 && native.at(end - 1) == '/')
        --end;
    const qsizetype slash = native.lastIndexOf('/', end - 1);
    return std::string_view(native.constData() + slash + 1, static_cast<size_t>(end - slash - 1));
}

bool acceptedName(std::string_view name)
{
    return name.size() <= NAME_MAX && name != "." && name != ".." && !HasOddChars(name);
}

class Scan
{
public:
    Scan(const DescentRule &rule, FolderFileCollector *files)
        : m_rule(rule)
        , m_files(files)
    {
    }

    // Opens and lists one folder, adding its accepted sub-folders to children.
    Outcome walk(const Folder &folder, std::vector<Folder> &children)
    {
        if (folder.native.size() >= PATH_MAX || folder.native.contains('\0'))
            return Outcome::NotFolder;
        DirectoryReader reader(folder.native.constData());
        struct stat st;
        if (!reader.isOpen()) {
            // Told apart by a second look only on failure, so a folder that
            // opens costs no extra call.
            if (::stat(folder.native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return Outcome::NotFolder;
            if (isRemovalError(reader.openError()))
                return Outcome::Removed;
            return keepable(FolderId::of(st), folder.mountTrash) ? Outcome::Unlisted : Outcome::Refused;
        }
        if (!reader.stat(st))
            return Outcome::Unlisted;
        const FolderId id = FolderId::of(st);
        if (!keepable(id, folder.mountTrash) || isPseudo(st, folder, reader.fd()))
            return Outcome::Refused;
        m_walked.insert(id);

        while (const dirent *e = reader.next()) {
            const DirectoryReader::Kind kind = reader.kindOf(e);
            if (kind == DirectoryReader::Kind::RegularFile && m_files) {
                m_files->offer(e, reader);
                continue;
            }
            const std::string_view name(e->d_name, std::strlen(e->d_name));
            if (kind != DirectoryReader::Kind::Folder || !acceptedName(name))
                continue;
            Folder child;
            child.native = folder.native + QByteArray(name.data(), static_cast<qsizetype>(name.size())) + '/';
            child.path =
                folder.path + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char('/');
            child.mountTrash = DescentRule::isMountTrash(name, reader.fd());
            child.parentDevice = st.st_dev;
            children.push_back(std::move(child));
        }
        if (m_files)
            m_files->finishFolder(folder.path, reader.readError() == 0);
        if (reader.readError() != 0 && isRemovalError(reader.readError()))
            return Outcome::Removed;
        return Outcome::Walked;
    }

    // Whether a folder met without walking it (deeper false) is kept.
    Outcome look(const Folder &folder) const
    {
        struct stat st;
        if (folder.native.size() >= PATH_MAX || folder.native.contains('\0')
            || ::stat(folder.native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Outcome::NotFolder;
        return keepable(FolderId::of(st), folder.mountTrash) && !isPseudo(st, folder, -1) ? Outcome::Unlisted
                                                                                          : Outcome::Refused;
    }

private:
    // The kernel's own file systems are never walked. Their type is asked
    // only where a mount can begin (another device than the folder above).
    static bool isPseudo(const struct stat &st, const Folder &folder, int fd)
    {
        if (PseudoFiles::isDeviceFolder(st.st_dev, st.st_ino))
            return true;
        if (st.st_dev == folder.parentDevice)
            return false;
        return fd >= 0 ? PseudoFiles::onPseudoFileSystem(fd) : PseudoFiles::onPseudoFileSystem(folder.path);
    }

    bool keepable(const FolderId &id, bool mountTrash) const
    {
        return m_rule.passes(id, mountTrash) && !m_walked.contains(id);
    }

    const DescentRule &m_rule;
    FolderFileCollector *m_files;
    std::unordered_set<FolderId> m_walked;
};

bool interrupted()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// The caller's own entries, the first level of the walk.
Folder entryFolder(const QString &path)
{
    Folder f;
    f.path = path;
    f.native = QFile::encodeName(path);
    if (f.native.contains('\0') || !DescentRule::isMountTrashName(lastName(f.native)))
        return f;
    const QByteArray parent = f.native + (f.native.endsWith('/') ? ".." : "/..");
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
        f.mountTrash = DescentRule::isMountTrash(lastName(f.native), parentFd);
        ::close(parentFd);
    }
    return f;
}

}

void GetSubDirectories2016(QStringList &set, bool deeper, ErrorReporter &errors, FolderFileCollector *files)
{
    ErrorTrap trap(errors, QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"),
                   QLatin1String(ErrorTrap::ScanProjectWord));
    DescentRule rule;
    trap.step(LineCreateScanner, [&] { rule = DescentRule::forCurrentUser(); });
    Scan scan(rule, files);

    std::vector<Folder> level;
    QStringList entries;
    entries.reserve(set.size());
    for (const QString &v : std::as_const(set)) {
        if (interrupted())
            return;
        if (scan.walk(entryFolder(v), level) != Outcome::Removed)
            entries.append(v);
    }
    set = entries;

    // One level per round; each level is appended whole before the next, so
    // the set grows breadth-first.
    while (!level.empty()) {
        std::vector<Folder> next;
        QStringList kept;
        for (const Folder &w : level) {
            if (interrupted())
                return;
            const Outcome outcome = deeper ? scan.walk(w, next) : scan.look(w);
            if (outcome == Outcome::Walked || outcome == Outcome::Unlisted)
                kept.append(w.path);
        }
        trap.step(LineAppendLevel, [&] { set.append(kept); });
        level = std::move(next);
    }
}
