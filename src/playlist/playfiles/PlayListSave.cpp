/*
 * Asks the chooser for a target, writes the files there with WriteM3u8 and reports either the
 * failure or the paths it skipped, never both.
 */
#include "playfiles/PlayListSave.h"

#include "adding/Choosers.h"
#include "playfiles/PlayListWriter.h"
#include "trap/MessageBoxes.h"

namespace PlayListSave {

void run(const QStringList &files, Choosers &choosers, MessageBoxes &boxes)
{
    const QString target =
        choosers.chooseSaveFile(QString::fromUtf8(DialogTitle), QLatin1String(Filter), QLatin1String(Suffix));
    // An empty target from the chooser is a cancel, and nothing is written or shown.
    if (target.isEmpty())
        return;
    const PlayListWrite written = WriteM3u8(target, files);
    if (!written.failure.isEmpty()) {
        boxes.message(QStringLiteral("The play list %1 was not saved: %2.").arg(target, written.failure));
        return;
    }
    if (!written.skipped.isEmpty()) {
        boxes.message(QStringLiteral("These paths hold a line break, which a play list cannot, and were left out "
                                     "of %1:\n")
                          .arg(target)
                      + written.skipped.join(QLatin1Char('\n')));
    }
}

}
