#pragma once

#include "names/ProductName.h"
#include "settings/SettingsKeys.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QSettings;

// The per-user settings: text values under group "Tessaloop" of
// $XDG_CONFIG_HOME/Halvergate.ini, kept by QSettings. Values come back
// exactly as saved. Stores of one file in one process share its values.
class SettingsStore
{
public:
    static constexpr const char *Group = ProductName;
    static constexpr const char *FileName = "Halvergate.ini";

    // Reads the file whole. A file that cannot be read as settings is moved
    // aside unchanged (see backupPath) and the store starts with the
    // defaults, so no later write destroys what the user had. A file that can
    // be neither read nor moved aside is never written: the values then live
    // in this store only.
    explicit SettingsStore(const QString &filePath = defaultPath());
    // Writes what is not yet on disk.
    ~SettingsStore();

    static QString defaultPath();

    QString get(const QString &key, const QString &defaultValue = QString()) const;
    // The stored value, or the key's default.
    QString get(const SettingKey &key) const { return get(key.key(), key.fallback()); }
    bool contains(const QString &key) const;
    // Visible at once to every store of this file in the process; on disk
    // after the next sync.
    void save(const QString &key, const QString &value);
    void save(const SettingKey &key, const QString &value) { save(key.key(), value); }
    void remove(const QString &key);
    // Writes what is not yet on disk. A file or folder deleted meanwhile is
    // made again with every value the store holds. False when that write failed; writeError() then says why.
    bool sync();
    QString writeError() const { return m_writeError; }
    // Called after every change, so the owner can arrange the write.
    void setSavedHandler(std::function<void()> handler) { m_saved = std::move(handler); }

    QString filePath() const { return m_path; }
    // Where an unreadable file was kept, or empty.
    QString backupPath() const { return m_backupPath; }

private:
    void keepWhatTheFileHeld();
    void changed();

    QString m_path;
    QString m_backupPath;
    // Why the file as found may not be written; empty when it may.
    QString m_refusal;
    QString m_writeError;
    std::unique_ptr<QSettings> m_settings;
    // The values while the file is refused.
    QHash<QString, QString> m_inMemory;
    std::function<void()> m_saved;
};
