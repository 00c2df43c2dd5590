#include "settings/SettingsStore.h"

#include "files/KeepAside.h"
#include "files/WriteCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// The program writes only UTF-8 without raw NUL bytes. QSettings reads both
// without complaint, but lossily (replacement characters, keys cut at the
// NUL), and its next write would keep only what it made of them.
bool holdsWhatWeNeverWrite(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    Q_UNUSED(decoded);
    return utf8.hasError();
}

QString inGroup(const QString &key)
{
    return QLatin1String(SettingsStore::Group) + QLatin1Char('/') + key;
}

QString refusalOf(const QString &path, const QString &what)
{
    const QString why = whyNotWritable(path, 0);
    return why.isEmpty() ? what : why;
}

}

SettingsStore::SettingsStore(const QString &filePath)
    : m_path(filePath)
{
    const QFileInfo info(m_path);
    bool unreadable = false;
    if (info.exists()) {
        QFile file(m_path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            // Nothing could be read (a folder in its place, no permission):
            // there is nothing to keep, so nothing may replace it either.
            m_refusal = refusalOf(m_path, QStringLiteral("%1 cannot be read").arg(m_path));
            return;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFile::NoError) {
            m_refusal = QStringLiteral("%1 cannot be read: %2").arg(m_path, file.errorString());
            return;
        }
        unreadable = holdsWhatWeNeverWrite(bytes);
    }
    if (!unreadable) {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        // QSettings parses a section only when asked for it, and reports a
        // format error only then: read everything now.
        m_settings->allKeys();
        if (m_settings->status() == QSettings::AccessError) {
            m_settings.reset();
            m_refusal = refusalOf(m_path, QStringLiteral("%1 cannot be read").arg(m_path));
            return;
        }
        unreadable = m_settings->status() == QSettings::FormatError;
    }
    if (!unreadable)
        return;
    m_settings.reset();
    m_backupPath = keepAside(m_path);
    if (m_backupPath.isEmpty()) {
        m_refusal = QStringLiteral("%1 cannot be read and cannot be moved aside").arg(m_path);
        const QString why = whyNotWritable(m_path, 0);
        if (!why.isEmpty())
            m_refusal += QStringLiteral(": ") + why;
        return;
    }
    // QSettings notices that the file it parsed is gone and starts empty.
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(FileName);
}

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    if (!m_settings)
        return m_inMemory.value(key, defaultValue);
    const QVariant v = m_settings->value(inGroup(key));
    if (!v.isValid())
        return defaultValue;
    // QSettings hands back a list for a bare comma-separated value written by
    // another program; join it the way it was written.
    return v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

bool SettingsStore::contains(const QString &key) const
{
    return m_settings ? m_settings->contains(inGroup(key)) : m_inMemory.contains(key);
}

void SettingsStore::save(const QString &key, const QString &value)
{
    // The window saves its options as it restores them; a value the file
    // already holds needs no write.
    if (contains(key) && get(key) == value)
        return;
    keepWhatTheFileHeld();
    if (m_settings)
        m_settings->setValue(inGroup(key), value);
    else
        m_inMemory.insert(key, value);
    changed();
}

void SettingsStore::remove(const QString &key)
{
    if (!contains(key))
        return;
    keepWhatTheFileHeld();
    if (m_settings)
        m_settings->remove(inGroup(key));
    else
        m_inMemory.remove(key);
    changed();
}

// The file deleted while the program runs (with its folder, say): QSettings
// would take that as another program's change and write back only what
// changes from now on. Everything the store holds goes back instead.
void SettingsStore::keepWhatTheFileHeld()
{
    if (!m_settings || QFileInfo::exists(m_path))
        return;
    const QStringList keys = m_settings->allKeys();
    for (const QString &key : keys)
        m_settings->setValue(key, m_settings->value(key));
}

void SettingsStore::changed()
{
    if (m_saved)
        m_saved();
}

bool SettingsStore::sync()
{
    if (!m_settings) {
        m_writeError = m_refusal;
        return false;
    }
    keepWhatTheFileHeld();
    // A QSettings keeps the first error it met for good: a fresh one says
    // how this write went. It shares the values of this file, writes them
    // (making the folder first when the file is missing) and keeps them
    // waiting for the next try when the write fails. When another program
    // left a broken file meanwhile, QSettings reports that and still writes;
    // a second look says whether the write itself worked.
    QSettings::Status status = QSettings::FormatError;
    for (int look = 0; look < 2 && status == QSettings::FormatError; ++look) {
        QSettings now(m_path, QSettings::IniFormat);
        now.sync();
        status = now.status();
    }
    if (status == QSettings::NoError) {
        m_writeError.clear();
        return true;
    }
    m_writeError = whyNotWritable(m_path, QFileInfo(m_path).size() + 4096);
    if (m_writeError.isEmpty())
        m_writeError = QStringLiteral("%1 could not be written").arg(m_path);
    return false;
}
