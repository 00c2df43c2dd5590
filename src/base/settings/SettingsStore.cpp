#include "settings/SettingsStore.h"

#include "files/WriteCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

QString freeBackupName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// The program writes only UTF-8 without raw NUL bytes. QSettings reads both
// without complaint, but lossily (replacement characters, keys cut at the
// NUL), and its next write would keep only what it made of them.
bool holdsWhatWeNeverWrite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    Q_UNUSED(decoded);
    return utf8.hasError();
}

QString fullKey(const QString &key)
{
    return QLatin1String(SettingsStore::Group) + QLatin1Char('/') + key;
}

}

SettingsStore::SettingsStore(const QString &filePath)
    : m_path(filePath)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    open();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::open()
{
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    // QSettings parses lazily and reports a format error only once it has
    // read the part that holds it: read everything now.
    m_settings->allKeys();
    const QSettings::Status status = m_settings->status();
    if (status == QSettings::AccessError) {
        // Nothing could be read (a folder in its place, no permission): no
        // copy can be kept, so the file must not be replaced either.
        m_settings.reset();
        m_refusal = whyNotWritable(m_path, 0);
        if (m_refusal.isEmpty())
            m_refusal = QStringLiteral("%1 cannot be read").arg(m_path);
        return;
    }
    if (status != QSettings::FormatError && !holdsWhatWeNeverWrite(m_path))
        return;

    m_settings.reset();
    if (!keepAside()) {
        m_refusal = QStringLiteral("%1 cannot be read and cannot be moved aside").arg(m_path);
        const QString why = whyNotWritable(m_path, 0);
        if (!why.isEmpty())
            m_refusal += QStringLiteral(": ") + why;
        return;
    }
    // A new object sees the file gone and starts empty.
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

// Renamed, so the kept file is the user's file byte for byte.
bool SettingsStore::keepAside()
{
    const QString backup = freeBackupName(m_path);
    if (QFile::rename(m_path, backup)) {
        m_backupPath = backup;
        return true;
    }
    if (QFile::copy(m_path, backup)) {
        m_backupPath = backup;
        return QFile::remove(m_path);
    }
    return false;
}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(FileName);
}

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    if (!m_settings)
        return m_memory.value(key, defaultValue);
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
    if (m_settings)
        m_settings->setValue(fullKey(key), value);
    else
        m_memory.insert(key, value);
    if (m_saved)
        m_saved();
}

bool SettingsStore::sync()
{
    if (!m_settings) {
        m_writeError = m_refusal;
        return false;
    }
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        m_writeError.clear();
        return true;
    }
    // A QSettings object keeps its first error for the rest of its life, so
    // it cannot tell about this write. A new object on the same file shares
    // the unsaved values and writes them as it opens: its status is this
    // write's.
    auto fresh = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    const bool written = fresh->status() != QSettings::AccessError;
    m_settings = std::move(fresh);
    if (written) {
        m_writeError.clear();
        return true;
    }
    m_writeError = whyNotWritable(m_path, QFileInfo(m_path).size() + 4096);
    if (m_writeError.isEmpty())
        m_writeError = QStringLiteral("%1 could not be written").arg(m_path);
    return false;
}
