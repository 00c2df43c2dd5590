#include "adding/FolderTreeFiles.h"

#include "paths/CleanPath.h"
#include "scan/FileListing.h"
#include "scan/FolderFileCollector.h"
#include "scan/FolderScan.h"
#include "trap/ErrorTrap.h"

#include <QThread>

QStringList FolderTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &scanErrors,
                            ErrorTrap *listingTrap, int listingLine)
{
    QStringList set{folder + QLatin1Char('/')};
    FolderFileCollector listed(QStringList{pattern});
    GetSubDirectories2016(set, true, scanErrors, &listed);

    QStringList out;
    for (const QString &path : std::as_const(set)) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        const QString folderPath = path.chopped(1);
        QStringList names;
        if (const std::vector<QStringList> *scanned = listed.namesOf(path)) {
            names = scanned->front();
        } else {
            // A folder the scan did not read whole is read here after all.
            const auto list = [&] { names = ListFiles(folderPath, pattern); };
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
        // A name holds no "/", so cleaning the folder part cleans the path.
        const QString cleanFolder = CleanPath(path);
        for (const QString &name : std::as_const(names)) {
            if (IsAcceptedFile(folderPath, name))
                out.append(cleanFolder + name);
        }
    }
    return out;
}
