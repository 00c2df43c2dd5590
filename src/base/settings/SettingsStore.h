#pragma once

#include "names/ProductName.h"
#include <QString>
#include <functional>
#include <memory>

// The per-user settings: text values under group "Tessaloop" of
// $XDG_CONFIG_HOME/Halvergate.ini, in the INI form QSettings reads and writes.
// Values come back exactly as saved. The file is read once; the values stay
// in memory and every write puts the whole file down at once, other groups
// in it kept byte for byte.
class SettingsStore
{
public:
    static constexpr const char *Group = ProductName;
    static constexpr const char *FileName = "Halvergate.ini";

    // Opens the file and reads it whole. A file that cannot be read as
    // settings is moved aside unchanged (see backupPath) and the store starts
    // with the defaults, so no later write destroys what the user had.
    explicit SettingsStore(const QString &filePath = defaultPath());
    // The last store of a file writes what is not yet on disk.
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
    QString backupPath() const;

    struct File;

private:
    QString m_path;
    QString m_writeError;
    std::shared_ptr<File> m_file;
    std::function<void()> m_saved;
};
