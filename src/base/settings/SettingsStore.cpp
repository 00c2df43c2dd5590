#include "settings/SettingsStore.h"

#include "files/WriteCheck.h"
#include "settings/IniSyntax.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <sys/stat.h>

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
bool holdsWhatWeNeverWrite(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    Q_UNUSED(decoded);
    return utf8.hasError();
}

QString group()
{
    return QLatin1String(SettingsStore::Group);
}

// Which version of the file is on disk, to notice another writer.
struct Stamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp &o) const
    {
        return exists == o.exists && size == o.size && inode == o.inode && mtimeNs == o.mtimeNs;
    }
};

Stamp stampOf(const QString &path)
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    s.inode = qint64(st.st_ino);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

}

// One per file and process, shared by every store of that file.
struct SettingsStore::File
{
    QString path;
    QString backupPath;
    // Set when the file as found could be neither read nor kept aside: the
    // values then live in memory only and are never written.
    QString refusal;
    IniSyntax::Parts parts;
    QHash<QString, QString> values;
    // Saved in this process: these win over a change another program made.
    QSet<QString> savedHere;
    bool pending = false;
    // The file holds forms only QSettings reads; it writes the next version,
    // after which the file is in the plain form again.
    bool viaQSettings = false;
    Stamp onDisk;

    explicit File(const QString &p)
        : path(p)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        load(true);
    }

    ~File()
    {
        // As QSettings does: what was saved reaches the disk, even unasked.
        if (pending && refusal.isEmpty())
            write();
    }

    // Reads the file as it is now: values and the bytes around the
    // section. At open, a file that cannot be read is kept aside.
    void load(bool opening)
    {
        onDisk = stampOf(path);
        QByteArray bytes;
        bool clean = true;
        if (onDisk.exists) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && !QFileInfo(path).isDir()) {
                bytes = f.readAll();
                clean = f.error() == QFile::NoError && !holdsWhatWeNeverWrite(bytes);
            } else {
                clean = false;
            }
        }
        if (clean) {
            IniSyntax::Parts found = IniSyntax::split(bytes, group());
            if (!found.formatError && found.exact) {
                takeParts(std::move(found));
                viaQSettings = false;
                return;
            }
        }
        bytes.clear();
        readWithQSettings(opening);
    }

    void takeParts(IniSyntax::Parts found)
    {
        values.clear();
        for (auto &kv : found.values)
            values.insert(kv.first, std::move(kv.second));
        found.values.clear();
        parts = std::move(found);
    }

    // For the files QSettings alone can say what they hold: unreadable ones,
    // and forms this store does not write.
    void readWithQSettings(bool opening)
    {
        auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        // QSettings parses lazily and reports a format error only once it has
        // read the part that holds it: read everything now.
        settings->allKeys();
        const QSettings::Status status = settings->status();
        if (status == QSettings::AccessError) {
            // Nothing could be read (a folder in its place, no permission): no
            // copy can be kept, so the file must not be replaced either.
            if (opening) {
                refusal = whyNotWritable(path, 0);
                if (refusal.isEmpty())
                    refusal = QStringLiteral("%1 cannot be read").arg(path);
            }
            return;
        }
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (status == QSettings::FormatError || holdsWhatWeNeverWrite(bytes)) {
            if (!opening)
                return; // another program's broken version; ours replaces it
            settings.reset();
            if (!keepAside()) {
                refusal = QStringLiteral("%1 cannot be read and cannot be moved aside").arg(path);
                const QString why = whyNotWritable(path, 0);
                if (!why.isEmpty())
                    refusal += QStringLiteral(": ") + why;
                return;
            }
            takeParts(IniSyntax::Parts());
            onDisk = stampOf(path);
            return;
        }
        IniSyntax::Parts found = IniSyntax::split(bytes, group());
        found.values.clear();
        values.clear();
        settings->beginGroup(group());
        for (const QString &key : settings->allKeys()) {
            const QVariant v = settings->value(key);
            if (!v.isValid())
                continue;
            // QSettings hands back a list for a bare comma-separated value
            // written by another program; join it the way it was written.
            values.insert(
                key, v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString());
        }
        parts = std::move(found);
        viaQSettings = true;
    }

    // Renamed, so the kept file is the user's file byte for byte.
    bool keepAside()
    {
        const QString backup = freeBackupName(path);
        if (QFile::rename(path, backup)) {
            backupPath = backup;
            return true;
        }
        if (QFile::copy(path, backup)) {
            backupPath = backup;
            return QFile::remove(path);
        }
        return false;
    }

    // Another program wrote the file since: take its version, with what was
    // saved here on top, as QSettings merges.
    void mergeChangesOnDisk()
    {
        if (stampOf(path) == onDisk)
            return;
        QHash<QString, QString> mine;
        for (const QString &key : std::as_const(savedHere))
            mine.insert(key, values.value(key));
        load(false);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            values.insert(it.key(), it.value());
    }

    // By name, as QSettings orders the keys of a section.
    QList<QPair<QString, QString>> orderedValues() const
    {
        QStringList keys = values.keys();
        std::sort(keys.begin(), keys.end());
        QList<QPair<QString, QString>> list;
        list.reserve(keys.size());
        for (const QString &key : std::as_const(keys))
            list.append({key, values.value(key)});
        return list;
    }

    // The reason when the write failed, else empty.
    QString write()
    {
        qint64 size = 0;
        const bool written = viaQSettings ? writeWithQSettings() : writeOurselves(&size);
        if (written) {
            pending = false;
            onDisk = stampOf(path);
            return QString();
        }
        QString why = whyNotWritable(path, qMax(size, QFileInfo(path).size()) + 4096);
        if (why.isEmpty())
            why = QStringLiteral("%1 could not be written").arg(path);
        return why;
    }

    bool writeOurselves(qint64 *size)
    {
        const QByteArray bytes = IniSyntax::compose(parts, group(), orderedValues());
        *size = bytes.size();
        // QSettings leaves a file it may not write as it is, though the new
        // version would be renamed over it.
        if (QFileInfo::exists(path)) {
            QFile existing(path);
            if (!existing.open(QIODevice::ReadWrite))
                return false;
        }
        // A new file beside the old one, renamed over it once complete: a
        // crash mid-write leaves the old version whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // commit() does not report a failed flush of the last buffered bytes
        // (a full disk): flush first.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.cancelWriting();
            return false;
        }
        if (!file.commit())
            return false;
        if (!parts.hasSection && !values.isEmpty())
            parts = IniSyntax::withSectionAdded(std::move(parts));
        return true;
    }

    bool writeWithQSettings()
    {
        {
            QSettings settings(path, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings.setValue(group() + QLatin1Char('/') + it.key(), it.value());
            settings.sync();
            if (settings.status() != QSettings::NoError)
                return false;
        }
        // Written in QSettings' own form, which this store reads and writes.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return true;
        IniSyntax::Parts found = IniSyntax::split(f.readAll(), group());
        if (!found.formatError && found.exact) {
            found.values.clear();
            parts = std::move(found);
            viaQSettings = false;
        }
        return true;
    }
};

namespace {

QMutex registryLock;

QHash<QString, std::weak_ptr<SettingsStore::File>> &registry()
{
    static QHash<QString, std::weak_ptr<SettingsStore::File>> files;
    return files;
}

}

SettingsStore::SettingsStore(const QString &filePath)
    : m_path(filePath)
{
    const QString key = QFileInfo(m_path).absoluteFilePath();
    QMutexLocker lock(&registryLock);
    m_file = registry().value(key).lock();
    if (!m_file) {
        m_file = std::make_shared<File>(m_path);
        registry().insert(key, m_file);
    }
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(FileName);
}

QString SettingsStore::backupPath() const
{
    return m_file->backupPath;
}

QString SettingsStore::get(const QString &key, const QString &defaultValue) const
{
    const auto it = m_file->values.constFind(key);
    return it == m_file->values.cend() ? defaultValue : *it;
}

void SettingsStore::save(const QString &key, const QString &value)
{
    File &f = *m_file;
    // The window saves its options as it restores them; a value the file
    // already holds needs no rewrite of the whole file.
    const auto held = f.values.constFind(key);
    if (held != f.values.cend() && *held == value)
        return;
    f.values.insert(key, value);
    f.savedHere.insert(key);
    f.pending = true;
    if (m_saved)
        m_saved();
}

bool SettingsStore::sync()
{
    File &f = *m_file;
    if (!f.refusal.isEmpty()) {
        m_writeError = f.refusal;
        return false;
    }
    f.mergeChangesOnDisk();
    m_writeError = f.pending ? f.write() : QString();
    return m_writeError.isEmpty();
}
