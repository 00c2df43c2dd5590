#include "playlist/scan/FolderFileCollector.h"

#include "playlist/paths/OddChars.h"
#include "playlist/scan/DirectoryReader.h"
#include "playlist/scan/FileNamePattern.h"

#include <cstring>

FolderFileCollector::FolderFileCollector(const QStringList &patterns)
{
    // One bit per pattern; the program has a single extension.
    for (qsizetype i = 0; i < patterns.size() && i < 32; ++i)
        m_patterns.emplace_back(patterns.at(i));
}

FolderFileCollector::~FolderFileCollector() = default;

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
    if (matched)
        m_offered.push_back({std::string(raw), std::move(name), matched});
}

void FolderFileCollector::finishFolder(const QString &folderPath, const DirectoryReader &reader, bool complete)
{
    if (complete) {
        m_rawNames.clear();
        for (const Offered &o : m_offered)
            m_rawNames.push_back(o.raw.c_str());
        m_batch.check(reader.fd(), m_rawNames, m_opened);

        std::vector<QStringList> perPattern(m_patterns.size());
        for (size_t i = 0; i < m_offered.size(); ++i) {
            if (!m_opened[i])
                continue;
            for (size_t k = 0; k < m_patterns.size(); ++k) {
                if (m_offered[i].patterns & (1u << k))
                    perPattern[k].append(m_offered[i].name);
            }
        }
        m_names.insert(folderPath, std::move(perPattern));
    }
    m_offered.clear();
}

const std::vector<QStringList> *FolderFileCollector::namesOf(const QString &folderPath) const
{
    const auto it = m_names.constFind(folderPath);
    return it == m_names.cend() ? nullptr : &it.value();
}
