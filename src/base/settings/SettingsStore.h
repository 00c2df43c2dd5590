#pragma once

#include "names/ProductName.h"
#include <QSettings>
#include <QString>
#include <memory>

// The per-user settings: text values under group "Tessaloop" of
// $XDG_CONFIG_HOME/Halvergate.ini. Values come back exactly as saved.
class SettingsStore
{
public:
    static constexpr const char *Group = ProductName;
    static constexpr const char *FileName = "Halvergate.ini";

    // Opens the file. A file that QSettings cannot parse is copied aside
    // (see backupPath) and the store starts empty, so its next write cannot
    // destroy what the user had.
    explicit SettingsStore(const QString &filePath = defaultPath());

    static QString defaultPath();

    QString get(const QString &key, const QString &defaultValue = QString()) const;
    void save(const QString &key, const QString &value);
    // Writes everything to disk now. False when the write failed.
    bool sync();

    QString filePath() const { return m_path; }
    // Where an unreadable file was kept, or empty.
    QString backupPath() const { return m_backupPath; }

private:
    QString m_path;
    QString m_backupPath;
    std::unique_ptr<QSettings> m_settings;
};
