#include "playlist/rebuild/PlayListBuilder.h"

#include "app/trap/ErrorTrap.h"
#include "playlist/paths/CleanPath.h"
#include "playlist/paths/PathTests.h"
#include "playlist/rebuild/CollectedErrors.h"
#include "playlist/scan/FileListing.h"
#include "playlist/scan/FolderScan.h"

#include <QThread>

PlayListBuilder::PlayListBuilder()
    : PlayListBuilder(&ListFiles)
{
}

PlayListBuilder::PlayListBuilder(FileLister lister)
    : m_lister(std::move(lister))
{
}

PlayListBuild PlayListBuilder::build(const QStringList &files, const QStringList &folders) const
{
    CollectedErrors errors;
    ErrorTrap trap(errors, QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"));
    QStringList out;

    if (!files.isEmpty())
        trap.step(LineCopyFiles, [&] { out = files; });

    QStringList patterns;
    for (const QString &extension : QString::fromLatin1(Extensions).split(QLatin1Char(';'))) {
        if (!extension.trimmed().isEmpty())
            patterns.append(QStringLiteral("*.") + extension.trimmed());
    }

    for (const QString &entry : folders) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        if (entry.isEmpty() || !IsFolder(entry))
            continue;
        // Each entry scans afresh: nothing of an earlier entry's walk carries over.
        QStringList set{entry + QLatin1Char('/')};
        trap.step(LineScanEntry, [&] { GetSubDirectories2016(set, true, errors); });

        for (const QString &path : std::as_const(set)) {
            const QString folder = path.chopped(1);
            for (const QString &pattern : std::as_const(patterns)) {
                QStringList names;
                trap.step(LineListFiles, [&] { names = m_lister(folder, pattern); });
                for (const QString &name : std::as_const(names)) {
                    if (!IsAcceptedFile(folder, name))
                        continue;
                    trap.step(LineAppendFile, [&] { out.append(CleanPath(folder + QLatin1Char('/') + name)); });
                }
            }
        }
    }
    return {out, errors.texts()};
}
