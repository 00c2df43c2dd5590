/*
 * Times several walks over a folder tree for the benchmark, and drops the tree's cached pages.
 * scanWalk runs ScanWalk with a chosen reader type. ScanWalk repeats the scan's calls for each
 * folder: open it, take its identity, apply the descent rule and the walked set, read its entries,
 * offer regular files to the pattern and read checks, and queue accepted sub-folders for the next
 * level. listing runs listTree, which only opens, reads and counts. scan calls
 * GetSubDirectories2016 itself. All three go through timed, which adds wall and thread processor
 * time to the counts that the work fills in.
 */
#include "ScanFigures.h"

#include "GetdentsReader.h"
#include "ReaddirReader.h"
#include "files/FileChecks.h"
#include "paths/OddChars.h"
#include "rebuild/CollectedErrors.h"
#include "scan/DescentRule.h"
#include "scan/DirectoryReader.h"
#include "scan/FileNamePattern.h"
#include "scan/FolderFileCollector.h"
#include "scan/FolderScan.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace ScanFigures {

namespace {

// offer keeps each name's matches as bits of an unsigned, one bit per pattern, so this list must
// stay within that width.
const QStringList Patterns{QStringLiteral("*.mp3")};

// Milliseconds are seconds times 1000 plus nanoseconds over a million; for example, 2 s and 500000
// ns give 2000.5.
double threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Times one call on this thread.
template<class F> Run timed(F &&work)
{
    Run run;
    // The processor-time reads bracket the wall timer, so both figures cover work(run) and nothing
    // else of note; work only adds to the counts of the fresh Run.
    const double cpu = threadCpuMs();
    QElapsedTimer t;
    t.start();
    work(run);
    run.wallMs = double(t.nsecsElapsed()) / 1e6;
    run.cpuMs = threadCpuMs() - cpu;
    return run;
}

// path is the QString form and native the encoded bytes of the same folder, both ending in '/'.
// mountTrash carries DescentRule::isMountTrash's answer to the rule's passes check when the folder
// is walked.
struct Folder
{
    QString path;
    QByteArray native;
    bool mountTrash = false;
};

// Rejects names longer than NAME_MAX, the "." and ".." entries, and any name HasOddChars flags, so
// none of these becomes a child folder.
bool acceptedName(std::string_view name)
{
    return name.size() <= NAME_MAX && name != "." && name != ".." && !HasOddChars(name);
}

// What the scan and its file collector do for each folder, with the reader
// given: the same calls around the reader, in the same order.
template<class Reader> class ScanWalk
{
public:
    // m_current gets one list per pattern, so offer can index it by pattern number k.
    ScanWalk()
        : m_rule(DescentRule::forCurrentUser())
    {
        for (const QString &p : Patterns)
            m_patterns.emplace_back(p);
        m_current.resize(m_patterns.size());
    }

    // The root is walked first and is always in the set, whatever walk returns. After that, each
    // level's folders are walked and only those walk kept are appended, so folders counts the root
    // plus every kept folder. files adds the first pattern's names of each folder read without
    // error.
    void run(const QString &tree, Run &out)
    {
        Folder root;
        root.path = tree + QLatin1Char('/');
        root.native = QFile::encodeName(root.path);
        QStringList set{root.path};
        std::vector<Folder> level;
        walk(root, level);
        while (!level.empty()) {
            std::vector<Folder> next;
            QStringList kept;
            for (const Folder &w : level) {
                if (walk(w, next))
                    kept.append(w.path);
            }
            set.append(kept);
            level = std::move(next);
        }
        out.folders = set.size();
        for (const auto &names : std::as_const(m_names))
            out.files += names.front().size();
    }

private:
    // Returns whether the folder belongs in the set. It returns false for an unusable path, an
    // unopenable non-folder, a folder the rule rejects, or a folder already walked. It returns
    // true without reading when the folder opened but could not be stat'ed.
    bool walk(const Folder &folder, std::vector<Folder> &children)
    {
        // A NUL inside the bytes would cut constData() short, and paths of PATH_MAX bytes or more
        // are left out before any system call.
        if (folder.native.size() >= PATH_MAX || folder.native.contains('\0'))
            return false;
        Reader reader(folder.native.constData());
        struct stat st;
        // A folder that cannot be opened still counts when stat says it is a folder, but it
        // contributes no names or children.
        if (!reader.isOpen())
            return ::stat(folder.native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!reader.stat(st))
            return true;
        const FolderId id = FolderId::of(st);
        // The identity comes from stat, so a folder reached by a second path is walked only once
        // per ScanWalk.
        if (!m_rule.passes(id, folder.mountTrash) || m_walked.contains(id))
            return false;
        m_walked.insert(id);

        // Regular files go to offer with the folder's descriptor. Other entries become children
        // only when they are folders with accepted names.
        while (const dirent *e = reader.next()) {
            const typename Reader::Kind kind = reader.kindOf(e);
            if (kind == Reader::Kind::RegularFile) {
                offer(e, reader.fd());
                continue;
            }
            const std::string_view name(e->d_name, std::strlen(e->d_name));
            if (kind != Reader::Kind::Folder || !acceptedName(name))
                continue;
            Folder child;
            // Builds the child path from the parent, the name and a slash; for example, "/m/" and
            // "a" give "/m/a/".
            child.native = folder.native + QByteArray(name.data(), static_cast<qsizetype>(name.size())) + '/';
            child.path =
                folder.path + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QLatin1Char('/');
            child.mountTrash = DescentRule::isMountTrash(name, reader.fd());
            children.push_back(std::move(child));
        }
        // Swapping in fresh empty lists leaves m_current empty for the next folder. On a read
        // error, this folder's names are dropped, but it is still kept in the set.
        std::vector<QStringList> names(m_patterns.size());
        names.swap(m_current);
        if (reader.readError() == 0)
            m_names.emplace(folder.path, std::move(names));
        return true;
    }

    void offer(const dirent *entry, int dirFd)
    {
        // Names that are not valid UTF-8 are skipped before any matching. The read check runs only
        // for names matching some pattern; "a.mp3" sets bit 0 and is kept if mayRead agrees.
        const std::string_view raw(entry->d_name, std::strlen(entry->d_name));
        if (!OddChars::isValidUtf8(raw))
            return;
        const QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        unsigned matched = 0;
        for (size_t k = 0; k < m_patterns.size(); ++k) {
            if (m_patterns[k].matches(name))
                matched |= 1u << k;
        }
        if (matched == 0 || !FileChecks::mayRead(dirFd, entry->d_name))
            return;
        for (size_t k = 0; k < m_patterns.size(); ++k) {
            if (matched & (1u << k))
                m_current[k].append(name);
        }
    }

    DescentRule m_rule;
    std::unordered_set<FolderId> m_walked;
    std::vector<FileNamePattern> m_patterns;
    std::vector<QStringList> m_current;
    QHash<QString, std::vector<QStringList>> m_names;
};

// Counts only folders that open and stat, with no identity, name or rule checks; paths stay raw
// bytes.
template<class Reader> void listTree(const QString &tree, Run &out)
{
    std::vector<QByteArray> level{QFile::encodeName(tree) + '/'};
    while (!level.empty()) {
        std::vector<QByteArray> next;
        for (const QByteArray &native : level) {
            Reader reader(native.constData());
            struct stat st;
            if (!reader.isOpen() || !reader.stat(st))
                continue;
            ++out.folders;
            while (const dirent *e = reader.next()) {
                const typename Reader::Kind kind = reader.kindOf(e);
                if (kind == Reader::Kind::Folder)
                    next.push_back(native + e->d_name + '/');
                else if (kind == Reader::Kind::RegularFile)
                    ++out.files;
            }
        }
        level = std::move(next);
    }
}

// An offset and length of 0 cover the whole file.
void advise(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// Depth-first and recursive, unlike the walks above. The folder counts before fdopendir. On
// failure its descriptor is closed here; otherwise closedir closes it. Entries whose d_type is
// neither DT_DIR nor DT_REG are skipped.
void dropFolderPages(int folderFd, qsizetype &count)
{
    advise(folderFd);
    ++count;
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        // Skips "." and "..", which would otherwise recurse into the same folder or its parent.
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (e->d_type == DT_DIR) {
            // O_NOFOLLOW keeps the walk from leaving the tree through symbolic links.
            const int fd = ::openat(::dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                dropFolderPages(fd, count);
        } else if (e->d_type == DT_REG) {
            const int fd = ::openat(::dirfd(dir), n, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                advise(fd);
                ::close(fd);
                ++count;
            }
        }
    }
    ::closedir(dir);
}

}

// A new ScanWalk for each call, so the walked set and the kept names start empty on every run.
Run scanWalk(Reader reader, const QString &tree)
{
    return timed([&](Run &run) {
        switch (reader) {
        case Reader::Getdents:
            return ScanWalk<GetdentsReader>().run(tree, run);
        case Reader::Fdopendir:
            return ScanWalk<ReaddirReader>().run(tree, run);
        case Reader::Scan:
            return ScanWalk<DirectoryReader>().run(tree, run);
        }
    });
}

Run listing(Reader reader, const QString &tree)
{
    return timed([&](Run &run) {
        switch (reader) {
        case Reader::Getdents:
            return listTree<GetdentsReader>(tree, run);
        case Reader::Fdopendir:
            return listTree<ReaddirReader>(tree, run);
        case Reader::Scan:
            return listTree<DirectoryReader>(tree, run);
        }
    });
}

// Counts the scan's folder list. Files are the first pattern's names of each folder the collector
// holds names for.
Run scan(const QString &tree)
{
    return timed([&](Run &run) {
        CollectedErrors errors;
        FolderFileCollector files(Patterns);
        QStringList set{tree + QLatin1Char('/')};
        GetSubDirectories2016(set, true, errors, &files);
        run.folders = set.size();
        for (const QString &folder : std::as_const(set)) {
            if (const auto *names = files.namesOf(folder))
                run.files += names->front().size();
        }
    });
}

qsizetype dropTreePages(const QString &tree)
{
    qsizetype count = 0;
    // Only the root is opened without O_NOFOLLOW. If it fails to open, the count stays 0.
    const int fd = ::open(QFile::encodeName(tree).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        dropFolderPages(fd, count);
    return count;
}

}
