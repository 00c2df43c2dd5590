#include "scan/FolderFileCollector.h"

#include "files/FileChecks.h"
#include "paths/OddChars.h"
#include "scan/DirectoryReader.h"
#include "scan/FileNamePattern.h"

#include <cstring>

FolderFileCollector::FolderFileCollector(const QStringList &patterns)
{
    // One bit per pattern; a rule has a handful of extensions.
    for (qsizetype i = 0; i < patterns.size() && i < 32; ++i)
        m_patterns.emplace_back(patterns.at(i));
    m_current.resize(m_patterns.size());
}

FolderFileCollector::~FolderFileCollector() = default;

void FolderFileCollector::offer(const dirent *entry, const DirectoryReader &reader)
{
    if (m_progress)
        m_progress->fetch_add(1, std::memory_order_relaxed);
    const std::string_view raw(entry->d_name, std::strlen(entry->d_name));
    // As ListFiles: a name that is not UTF-8 could not be reopened from its text.
    if (!OddChars::isValidUtf8(raw))
        return;
    const QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    unsigned matched = 0;
    for (size_t k = 0; k < m_patterns.size(); ++k) {
        if (m_patterns[k].matches(name))
            matched |= 1u << k;
    }
    // The access check only for names that are wanted: it is the costly part.
    if (matched == 0 || !FileChecks::mayRead(reader.fd(), entry->d_name))
        return;
    for (size_t k = 0; k < m_patterns.size(); ++k) {
        if (matched & (1u << k))
            m_current[k].append(name);
    }
}

void FolderFileCollector::finishFolder(const QString &folderPath, bool complete)
{
    if (m_progress)
        m_progress->fetch_add(1, std::memory_order_relaxed);
    std::vector<QStringList> names(m_patterns.size());
    names.swap(m_current);
    // emplace, as QHash's insert() copies the value even from an rvalue.
    if (complete)
        m_names.emplace(folderPath, std::move(names));
}

const std::vector<QStringList> *FolderFileCollector::namesOf(const QString &folderPath) const
{
    const auto it = m_names.constFind(folderPath);
    return it == m_names.cend() ? nullptr : &it.value();
}
