#include "scan/FolderFileCollector.h"

#include "paths/OddChars.h"
#include "scan/DirectoryReader.h"
#include "scan/FileNamePattern.h"

#include <cstring>
#include <unistd.h>

namespace {

// Enough files to fill a batch, with few folders held open meanwhile.
constexpr size_t FlushAtFiles = 128;
constexpr size_t FlushAtFolders = 16;

}

FolderFileCollector::FolderFileCollector(const QStringList &patterns)
{
    // One bit per pattern; the program has a single extension.
    for (qsizetype i = 0; i < patterns.size() && i < 32; ++i)
        m_patterns.emplace_back(patterns.at(i));
}

FolderFileCollector::~FolderFileCollector()
{
    for (const Waiting &w : m_waiting)
        ::close(w.fd);
}

void FolderFileCollector::offer(const dirent *entry)
{
    const std::string_view raw(entry->d_name, std::strlen(entry->d_name));
    // As ListFiles: a name that is not UTF-8 could not be reopened from its text.
    if (!OddChars::isValidUtf8(raw))
        return;
    QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    unsigned matched = 0;
    for (size_t k = 0; k < m_patterns.size(); ++k) {
        if (m_patterns[k].matches(name))
            matched |= 1u << k;
    }
    if (matched) {
        m_offered.push_back({m_rawNames.size(), std::move(name), matched});
        m_rawNames.append(raw);
        m_rawNames.push_back('\0');
    }
}

void FolderFileCollector::finishFolder(const QString &folderPath, DirectoryReader &reader, bool complete)
{
    if (!complete) {
        m_offered.resize(m_currentFirst);
        return;
    }
    if (m_offered.size() == m_currentFirst) {
        m_names.emplace(folderPath, std::vector<QStringList>(m_patterns.size()));
        return;
    }
    m_waiting.push_back({folderPath, reader.takeFd(), m_currentFirst, m_offered.size()});
    m_currentFirst = m_offered.size();
    if (m_offered.size() >= FlushAtFiles || m_waiting.size() >= FlushAtFolders)
        flush();
}

void FolderFileCollector::flush()
{
    m_files.clear();
    for (const Waiting &w : m_waiting) {
        for (size_t i = w.first; i < w.end; ++i)
            m_files.push_back({w.fd, m_rawNames.data() + m_offered[i].rawAt});
    }
    m_batch.check(m_files, m_opened);

    size_t tested = 0;
    for (const Waiting &w : m_waiting) {
        std::vector<QStringList> perPattern(m_patterns.size());
        for (size_t i = w.first; i < w.end; ++i, ++tested) {
            if (!m_opened[tested])
                continue;
            for (size_t k = 0; k < m_patterns.size(); ++k) {
                if (m_offered[i].patterns & (1u << k))
                    perPattern[k].append(m_offered[i].name);
            }
        }
        // emplace, as QHash's insert() copies the value even from an rvalue.
        m_names.emplace(w.path, std::move(perPattern));
        ::close(w.fd);
    }
    m_waiting.clear();
    m_offered.clear();
    m_rawNames.clear();
    m_currentFirst = 0;
}

const std::vector<QStringList> *FolderFileCollector::namesOf(const QString &folderPath) const
{
    const auto it = m_names.constFind(folderPath);
    return it == m_names.cend() ? nullptr : &it.value();
}
