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
#include <optional>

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
                trap.step(PlayListBuilder::LineAppendFile, [&] { out.files.appendUtf8(cleanFolderUtf8, name.toUtf8()); });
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
    for (const QString &entry : folders) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        std::optional<EntryFiles> found = BoundedWork::run<EntryFiles>(
            m_stillMs, [entry, patterns, lister](std::atomic<quint64> &progress) {
                return scanEntry(entry, patterns, lister, progress);
            });
        if (!found) {
            if (!QThread::currentThread()->isInterruptionRequested())
                build.notAnswering.append(entry);
            continue;
        }
        if (out.isEmpty())
            out = std::move(found->files);
        else
            out.append(found->files);
        build.errorBoxes.append(found->errorBoxes);
    }
    // Growth leaves room over; a play list that took nothing but the
    // file list still shares it, and squeezing would copy it.
    if (out.size() > files.size())
        out.squeeze();
    return build;
}
