#pragma once

#include "names/ProductName.h"
#include <QHash>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

// The per-user settings: text values under group "Tessaloop" of
// $XDG_CONFIG_HOME/Halvergate.ini. Values come back exactly as saved.
class SettingsStore
{
public:
    static constexpr const char *Group = ProductName;
    static constexpr const char *FileName = "Halvergate.ini";

    // Opens the file and reads it whole. A file that cannot be read as
    // settings is moved aside unchanged (see backupPath) and the store starts
    // with the defaults, so no later write destroys what the user had.
    explicit SettingsStore(const QString &filePath = defaultPath());
    ~SettingsStore();

    static QString defaultPath();

    QString get(const QString &key, const QString &defaultValue = QString()) const;
    // Visible at once to every store of this file in the process; on disk
    // after the next sync.
    void save(const QString &key, const QString &value);
    // Writes what is not yet on disk. False when that write failed;
    // writeError() then says why.
    bool sync();
    QString writeError() const { return m_writeError; }
    // Called after every save, so the owner can arrange the write.
    void setSavedHandler(std::function<void()> handler) { m_saved = std::move(handler); }

    QString filePath() const { return m_path; }
    // Where an unreadable file was kept, or empty.
    QString backupPath() const { return m_backupPath; }

private:
    void open();
    bool keepAside();

    QString m_path;
    QString m_backupPath;
    QString m_writeError;
    // Set when the file as found could be neither read nor kept aside: the
    // store then keeps its values in memory and never writes.
    QString m_refusal;
    QHash<QString, QString> m_memory;
    std::unique_ptr<QSettings> m_settings;
    std::function<void()> m_saved;
};
