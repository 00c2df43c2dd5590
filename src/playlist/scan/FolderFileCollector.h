#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <dirent.h>
#include <vector>

class DirectoryReader;
class FileNamePattern;

// Lists files while the folder scan walks, so each folder is read once: for
// every folder the scan lists whole, the names of its readable files that
// match each pattern, exactly as ListFiles would give them.
class FolderFileCollector
{
public:
    explicit FolderFileCollector(const QStringList &patterns);
    ~FolderFileCollector();
    FolderFileCollector(const FolderFileCollector &) = delete;
    FolderFileCollector &operator=(const FolderFileCollector &) = delete;

    // A regular file met while listing the current folder, which the reader
    // still holds open.
    void offer(const dirent *entry, const DirectoryReader &reader);
    // The current folder's listing is over; complete is false when it
    // ended early, and then nothing is kept for the folder.
    void finishFolder(const QString &folderPath, bool complete);
    // Counts every file and folder met there, so a waiting caller sees the
    // walk move.
    void setProgress(std::atomic<quint64> *progress) { m_progress = progress; }

    // Per pattern (in the patterns' order), the names of a folder listed
    // whole; nullptr for a folder the scan did not list.
    const std::vector<QStringList> *namesOf(const QString &folderPath) const;

private:
    std::vector<FileNamePattern> m_patterns;
    // The current folder's readable names, per pattern.
    std::vector<QStringList> m_current;
    QHash<QString, std::vector<QStringList>> m_names;
    std::atomic<quint64> *m_progress = nullptr;
};
