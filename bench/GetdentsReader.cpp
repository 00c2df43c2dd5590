/*
 * Reads a folder's entries with raw getdents64 calls and hands them out one at a time from a 32
 * KiB buffer, skipping . and .. along the way. Each thread has one shared buffer: the first reader
 * that needs it borrows it and gives it back in its destructor, while a reader that needs a buffer
 * while the shared one is lent allocates its own.
 */
#include "GetdentsReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr long BufferSize = 32 * 1024;

thread_local std::unique_ptr<char[]> sharedBuffer;
thread_local bool sharedBufferInUse = false;

}

GetdentsReader::GetdentsReader(const char *path)
{
    // A failed open only records errno; every later call checks m_fd, so such a reader yields no
    // entries.
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
}

GetdentsReader::~GetdentsReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_borrowed)
        sharedBufferInUse = false;
}

bool GetdentsReader::stat(struct stat &st) const
{
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0;
}

const dirent *GetdentsReader::next()
{
    if (m_fd < 0)
        return nullptr;
    // The buffer is taken at the first next() rather than at construction, so a reader that is
    // never read holds no buffer.
    if (!m_buffer) {
        if (!sharedBufferInUse) {
            if (!sharedBuffer)
                sharedBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
            sharedBufferInUse = m_borrowed = true;
            m_buffer = sharedBuffer.get();
        } else {
            m_ownBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
            m_buffer = m_ownBuffer.get();
        }
    }
    for (;;) {
        if (m_offset >= m_filled) {
            // Refills once the buffer is used up; 0 means the end of the folder and a negative
            // value an error, both end the walk with nullptr, and readError tells them apart.
            const ssize_t n = ::getdents64(m_fd, m_buffer, BufferSize);
            if (n <= 0) {
                m_readError = n < 0 ? errno : 0;
                m_filled = m_offset = 0;
                return nullptr;
            }
            m_filled = n;
            m_offset = 0;
        }
        // The kernel's records share struct dirent's layout up to the name.
        const auto *e = reinterpret_cast<const dirent *>(m_buffer + m_offset);
        // d_reclen is the record's full length including padding, so adding it lands on the next
        // record.
        m_offset += e->d_reclen;
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        return e;
    }
}

GetdentsReader::Kind GetdentsReader::kindOf(const dirent *entry) const
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::RegularFile;
    case DT_LNK:
    // Links, and file systems that leave the type unknown, are resolved with fstatat, which
    // follows links: a link to a folder counts as Folder and a broken link as Other.
    case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(fd(), entry->d_name, &st, 0) != 0)
            return Kind::Other;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        return S_ISREG(st.st_mode) ? Kind::RegularFile : Kind::Other;
    }
    default:
        return Kind::Other;
    }
}
