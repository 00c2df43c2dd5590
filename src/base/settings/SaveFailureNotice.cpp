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
    return text(reason);
}

QString SaveFailureNotice::text(const QString &reason)
{
    return QStringLiteral("The settings cannot be saved: %1.\n\nThe lists and options stay as they are while %2 "
                          "runs, but they will not be there at the next start.")
        .arg(reason, QLatin1String(ProductName));
}
