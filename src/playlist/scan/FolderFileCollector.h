#pragma once

#include "scan/OpenableBatch.h"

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
// match each pattern, exactly as ListFiles would give them. The open tests of
// several folders go to the kernel together; their folders stay open until
// then.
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
    // ended early, and then nothing is kept for the folder. May take the
    // reader's folder over until the next flush().
    void finishFolder(const QString &folderPath, DirectoryReader &reader, bool complete);
    // Tests what is still waiting; namesOf() sees a folder only after this.
    void flush();

    // Per pattern (in the patterns' order), the names of a folder listed
    // whole; nullptr for a folder the scan did not list.
    const std::vector<QStringList> *namesOf(const QString &folderPath) const;

private:
    struct Offered
    {
        size_t rawAt; // where the name starts in m_rawNames
        QString name;
        unsigned patterns; // bit k: matches pattern k
    };
    struct Waiting
    {
        QString path;
        int fd;
        size_t first; // its first entry in m_offered
        size_t end;
    };

    std::vector<FileNamePattern> m_patterns;
    // Names offered by the waiting folders and the current one, in order.
    std::vector<Offered> m_offered;
    // The same names as the file system gave them, each ending in a NUL.
    std::string m_rawNames;
    size_t m_currentFirst = 0;
    std::vector<Waiting> m_waiting;
    QHash<QString, std::vector<QStringList>> m_names;
    OpenableBatch m_batch;
    std::vector<OpenableBatch::File> m_files;
    std::vector<bool> m_opened;
};
