/*
 * Gives the save-failure text at most once per run of failed writes: a successful write clears
 * m_told, the first failure after it returns the text, and later failures return empty.
 */
#include "settings/SaveFailureNotice.h"

#include "names/ProductName.h"

QString SaveFailureNotice::afterWrite(bool written, const QString &reason)
{
    if (written) {
        m_told = false;
        return QString();
    }
    if (m_told)
        return QString();
    m_told = true;
    return text(reason, m_subject);
}

QString SaveFailureNotice::text(const QString &reason, Subject subject)
{
    // Lists get their own text, and any other subject gets the settings text.
    if (subject == Subject::Lists)
        return QStringLiteral("The file list and the folder list cannot be saved: %1.\n\nThey stay as they are while "
                              "%2 runs, and are saved again as soon as that works.")
            .arg(reason, QLatin1String(ProductName));
    return QStringLiteral("The settings cannot be saved: %1.\n\nThe options stay as they are while %2 runs, but "
                          "they will not be there at the next start.")
        .arg(reason, QLatin1String(ProductName));
}
