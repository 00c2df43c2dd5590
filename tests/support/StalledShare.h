#pragma once

#include <QProcess>
#include <QString>

// A folder served through the stallfs FUSE file system for as long as this
// lives: files named "stall-FROM-TO-..." hang every read that touches bytes
// FROM to TO ("end" for the end of the file), folders named "stall-list-..."
// hang their listing and names "stall-look-..." every look at them, as on a
// share that stopped answering; files named "slow-MS-..." answer each read MS
// milliseconds late. The end of the share lets the hung reads fail.
class StalledShare
{
public:
    StalledShare(const QString &folder, const QString &mountPoint);
    ~StalledShare();
    StalledShare(const StalledShare &) = delete;
    StalledShare &operator=(const StalledShare &) = delete;

    // False where FUSE cannot be mounted (no /dev/fuse, no right to it).
    bool isMounted() const { return m_mounted; }
    QString path(const QString &name) const { return m_mountPoint + QLatin1Char('/') + name; }

    // The name that hangs reads from byte `from` to byte `to` (-1: the end).
    static QString stalledName(qint64 from, qint64 to, const QString &rest);
    // The name whose every read waits ms milliseconds.
    static QString slowName(int ms, const QString &rest)
    {
        return QStringLiteral("slow-%1-%2").arg(ms).arg(rest);
    }

private:
    QString m_mountPoint;
    QProcess m_process;
    bool m_mounted = false;
};
