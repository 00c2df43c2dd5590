/*
 * Walks a folder tree for music files in two passes. First the folder scan fills set with every
 * folder, each ending in "/", while a FolderFileCollector keeps the names for each pattern of
 * every folder it read whole. Then the folders are visited in the scan's order: each one uses the
 * collected names or is listed afresh, and only the names IsAcceptedFile lets through are kept,
 * prefixed with the cleaned folder.
 */
#include "adding/FolderTreeFiles.h"

#include "paths/CleanPath.h"
#include "scan/FileListing.h"
#include "scan/FolderFileCollector.h"
#include "scan/FolderScan.h"
#include "trap/ErrorTrap.h"

#include <QThread>

QStringList FolderTreeFiles(const QString &folder, const QStringList &patterns, ErrorReporter &scanErrors,
                            ErrorTrap *listingTrap, int listingLine)
{
    // The trailing "/" is the form the scan keeps folders in; chopped(1) below removes it again
    // for listing and for IsAcceptedFile.
    QStringList set{folder + QLatin1Char('/')};
    FolderFileCollector listed(patterns);
    GetSubDirectories2016(set, true, scanErrors, &listed);

    QStringList out;
    for (const QString &path : std::as_const(set)) {
        // An interruption ends the walk and keeps what has been gathered so far.
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        const QString folderPath = path.chopped(1);
        // A name holds no "/", so cleaning the folder part cleans the path.
        const QString cleanFolder = CleanPath(path);
        const std::vector<QStringList> *scanned = listed.namesOf(path);
        for (qsizetype k = 0; k < patterns.size(); ++k) {
            QStringList names;
            if (scanned) {
                // The collector's lists are indexed like patterns, so k picks the names for the
                // k-th pattern.
                names = scanned->at(size_t(k));
            } else {
                // A folder the scan did not read whole is read here after all.
                const auto list = [&] { names = ListFiles(folderPath, patterns.at(k)); };
                // Without a trap, a failed listing gives no names and the walk goes on.
                if (listingTrap) {
                    listingTrap->step(listingLine, list);
                } else {
                    try {
                        list();
                    } catch (...) {
                        names.clear();
                    }
                }
            }
            for (const QString &name : std::as_const(names)) {
                if (IsAcceptedFile(folderPath, name))
                    out.append(cleanFolder + name);
            }
        }
    }
    return out;
}
