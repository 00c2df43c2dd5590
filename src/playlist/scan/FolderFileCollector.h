#pragma once

#include "playlist/scan/OpenableBatch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <string>
#include <vector>

class DirectoryReader;
class FileNamePattern;

// Lists files while the folder scan walks, so each folder is read once: for
// every folder the scan lists whole, the names of its openable files that
// match each pattern, exactly as ListFiles would give them.
class FolderFileCollector
{
public:
    explicit FolderFileCollector(const QStringList &patterns);
    ~FolderFileCollector();
    FolderFileCollector(const FolderFileCollector &) = delete;
    FolderFileCollector &operator=(const FolderFileCollector &) = delete;

    // A regular file met while listing the current folder.
    void offer(const dirent *entry);
    // The current folder's listing is over; complete is false when it
    // ended early, and then nothing is kept for the folder.
    void finishFolder(const QString &folderPath, const DirectoryReader &reader, bool complete);

    // Per pattern (in the patterns' order), the names of a folder listed
    // whole; nullptr for a folder the scan did not list.
    const std::vector<QStringList> *namesOf(const QString &folderPath) const;

private:
    struct Offered
    {
        std::string raw;
        QString name;
        unsigned patterns; // bit k: matches pattern k
    };

    std::vector<FileNamePattern> m_patterns;
    std::vector<Offered> m_offered;
    QHash<QString, std::vector<QStringList>> m_names;
    OpenableBatch m_batch;
    std::vector<const char *> m_rawNames;
    std::vector<bool> m_opened;
};
