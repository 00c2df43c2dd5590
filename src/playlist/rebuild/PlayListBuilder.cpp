#include "rebuild/PlayListBuilder.h"

#include "files/FileChecks.h"
#include "paths/CleanPath.h"
#include "rebuild/CollectedErrors.h"
#include "scan/FileListing.h"
#include "scan/FolderFileCollector.h"
#include "scan/FolderScan.h"
#include "trap/ErrorTrap.h"

#include <QThread>

#include <optional>

PlayListBuilder::PlayListBuilder()
{
}

PlayListBuilder::PlayListBuilder(FileLister lister)
    : m_lister(std::move(lister))
{
}

PlayListBuild PlayListBuilder::buildFrom(const PathTable &files, const QStringList &folders) const
{
    CollectedErrors errors;
    ErrorTrap trap(errors, QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"));
    PathTable out;

    if (!files.isEmpty())
        trap.step(LineCopyFiles, [&] { out = files; });

    const QStringList patterns = m_rule.patterns();

    for (const QString &entry : folders) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        if (entry.isEmpty() || !IsFolder(entry))
            continue;
        // Each entry scans afresh: nothing of an earlier entry's walk carries over.
        QStringList set{entry + QLatin1Char('/')};
        std::optional<FolderFileCollector> listed;
        if (!m_lister)
            listed.emplace(patterns);
        trap.step(LineScanEntry, [&] { GetSubDirectories2016(set, true, errors, listed ? &*listed : nullptr); });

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
            out.reserve(scannedNames, 0);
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
                trap.step(LineListFiles, [&] {
                    if (scanned)
                        names = scanned->at(static_cast<size_t>(k));
                    else
                        names = m_lister ? m_lister(folder, patterns.at(k)) : ListFiles(folder, patterns.at(k));
                });
                for (const QString &name : std::as_const(names)) {
                    if (!IsAcceptedFile(folder, name))
                        continue;
                    trap.step(LineAppendFile, [&] { out.appendUtf8(cleanFolderUtf8, name.toUtf8()); });
                }
            }
        }
    }
    // Growth leaves room over; a play list that took nothing but the
    // file list still shares it, and squeezing would copy it.
    if (out.size() > files.size())
        out.squeeze();
    return {out, errors.texts()};
}
