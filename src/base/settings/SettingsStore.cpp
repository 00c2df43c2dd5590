#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString freeBackupName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

}

SettingsStore::SettingsStore(const QString &filePath)
    : m_path(filePath)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    if (m_settings->status() == QSettings::FormatError) {
        m_settings.reset();
        const QString backup = freeBackupName(m_path);
        if (QFile::rename(m_path, backup) || QFile::copy(m_path, backup))
            m_backupPath = backup;
        if (!m_backupPath.isEmpty())
            QFile::remove(m_path);
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }
}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(FileName);
}

static QString fullKey(const QString &key)
{
    return QLatin1String(SettingsStore::Group) + QLatin1Char('/') + key;
}

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    const QVariant v = m_settings->value(fullKey(key));
    if (!v.isValid())
        return defaultValue;
    // QSettings hands back a list for a bare comma-separated value written by
    // another program; join it the way it was written.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void SettingsStore::save(const QString &key, const QString &value)
{
    m_settings->setValue(fullKey(key), value);
}

bool SettingsStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
