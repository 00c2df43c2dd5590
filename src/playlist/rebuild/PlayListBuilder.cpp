#include "rebuild/PlayListBuilder.h"

#include "files/FileChecks.h"
#include "paths/CleanPath.h"
#include "rebuild/BoundedWork.h"
#include "rebuild/CollectedErrors.h"
#include "scan/FileListing.h"
#include "scan/FolderFileCollector.h"
#include "scan/FolderScan.h"
#include "trap/ErrorTrap.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

PlayListBuilder::PlayListBuilder()
{
}

PlayListBuilder::PlayListBuilder(FileLister lister)
    : m_lister(std::move(lister))
{
}

namespace {

// One folder-list entry's files and the boxes met on the way.
struct EntryFiles
{
    PathTable files;
    QStringList errorBoxes;
};

}

// Everything of one entry happens here, the first look at it included, so a
// share that hangs hangs only this.
static EntryFiles scanEntry(const QString &entry, const QStringList &patterns,
                            const PlayListBuilder::FileLister &lister, std::atomic<quint64> &progress)
{
    CollectedErrors errors;
    ErrorTrap trap(errors, QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"));
    EntryFiles out;
    if (entry.isEmpty() || !IsFolder(entry))
        return out;
    // Each entry scans afresh: nothing of an earlier entry's walk carries over.
    QStringList set{entry + QLatin1Char('/')};
    std::optional<FolderFileCollector> listed;
    if (!lister) {
        listed.emplace(patterns);
        listed->setProgress(&progress);
    }
    trap.step(PlayListBuilder::LineScanEntry,
              [&] { GetSubDirectories2016(set, true, errors, listed ? &*listed : nullptr); });

    // The scan already holds most names; room for them up front spares
    // the play list its growing copies.
    if (listed) {
        qsizetype scannedNames = 0;
        for (const QString &path : std::as_const(set)) {
            if (const std::vector<QStringList> *scanned = listed->namesOf(path)) {
                for (const QStringList &names : *scanned)
                    scannedNames += names.size();
            }
        }
        out.files.reserve(scannedNames, 0);
    }

    for (const QString &path : std::as_const(set)) {
        const QString folder = path.chopped(1);
        // A name holds no "/", so cleaning the folder part once cleans
        // every path formed from it the same way.
        const QString cleanFolder = CleanPath(folder + QLatin1Char('/'));
        const QByteArray cleanFolderUtf8 = cleanFolder.toUtf8();
        const std::vector<QStringList> *scanned = listed ? listed->namesOf(path) : nullptr;
        for (qsizetype k = 0; k < patterns.size(); ++k) {
            QStringList names;
            // A folder the scan did not read whole (it could not list it,
            // or it was put in the set only) is read here after all.
            trap.step(PlayListBuilder::LineListFiles, [&] {
                if (scanned)
                    names = scanned->at(static_cast<size_t>(k));
                else
                    names = lister ? lister(folder, patterns.at(k)) : ListFiles(folder, patterns.at(k));
            });
            progress.fetch_add(1, std::memory_order_relaxed);
            for (const QString &name : std::as_const(names)) {
                if (!IsAcceptedFile(folder, name))
                    continue;
                trap.step(PlayListBuilder::LineAppendFile,
                          [&] { out.files.appendUtf8(cleanFolderUtf8, name.toUtf8()); });
            }
        }
    }
    out.errorBoxes = errors.texts();
    return out;
}

PlayListBuild PlayListBuilder::buildFrom(const PathTable &files, const QStringList &folders) const
{
    CollectedErrors errors;
    ErrorTrap trap(errors, QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"));
    PlayListBuild build;
    PathTable &out = build.playList;

    if (!files.isEmpty())
        trap.step(LineCopyFiles, [&] { out = files; });
    build.errorBoxes = errors.texts();

    const QStringList patterns = m_rule.patterns();
    const FileLister lister = m_lister;
    // The entries are walked in turn on one thread; only an entry that makes
    // no step for m_stillMs costs a new one, which goes on after it (a
    // thread for each entry cost 1.5 ms an entry, 7.8 s for 5,000).
    struct Walk
    {
        std::mutex mutex;
        std::vector<std::optional<EntryFiles>> found;
        // The walker that may still write, and the entry it stands on.
        int walker = 0;
        qsizetype at = 0;
    };
    auto walk = std::make_shared<Walk>();
    walk->found.resize(size_t(folders.size()));
    qsizetype from = 0;
    while (from < folders.size() && !QThread::currentThread()->isInterruptionRequested()) {
        const int walker = walk->walker;
        const std::optional<bool> whole = BoundedWork::run<bool>(
            m_stillMs, [walk, walker, from, folders, patterns, lister](std::atomic<quint64> &progress) {
                for (qsizetype i = from; i < folders.size(); ++i) {
                    {
                        const std::lock_guard lock(walk->mutex);
                        if (walk->walker != walker)
                            return false;
                        walk->at = i;
                    }
                    if (QThread::currentThread()->isInterruptionRequested())
                        return false;
                    EntryFiles files = scanEntry(folders.at(i), patterns, lister, progress);
                    progress.fetch_add(1, std::memory_order_relaxed);
                    const std::lock_guard lock(walk->mutex);
                    if (walk->walker != walker)
                        return false;
                    walk->found[size_t(i)] = std::move(files);
                }
                return true;
            });
        if (whole && *whole)
            break;
        qsizetype stuck = 0;
        {
            // Whatever the walker still finds is thrown away.
            const std::lock_guard lock(walk->mutex);
            ++walk->walker;
            stuck = walk->at;
        }
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        build.notAnswering.append(folders.at(stuck));
        from = stuck + 1;
    }
    {
        const std::lock_guard lock(walk->mutex);
        ++walk->walker;
        for (std::optional<EntryFiles> &found : walk->found) {
            if (!found)
                continue;
            if (out.isEmpty())
                out = std::move(found->files);
            else
                out.append(found->files);
            build.errorBoxes.append(found->errorBoxes);
            found.reset();
        }
    }
    // Growth leaves room over; a play list that took nothing but the
    // file list still shares it, and squeezing would copy it.
    if (out.size() > files.size())
        out.squeeze();
    return build;
}
