/*
 * Lists a folder through readdir() on a descriptor the constructor opens, skipping "." and "..".
 * Each entry is sorted into folder, regular file or other from its listed type, or from fstatat()
 * relative to the folder where that type is a link or unknown.
 */
#include "ReaddirReader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ReaddirReader::ReaddirReader(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    // On success the DIR stream owns fd, so the destructor's closedir() closes it; only the
    // failure path closes it by hand.
    m_dir = ::fdopendir(fd);
    if (!m_dir) {
        m_openError = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

ReaddirReader::~ReaddirReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool ReaddirReader::stat(struct stat &st) const
{
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0;
}

const dirent *ReaddirReader::next()
{
    if (!m_dir)
        return nullptr;
    for (;;) {
        // Cleared first so that a null return tells the end (readError stays 0) from a failure
        // (errno kept).
        errno = 0;
        const dirent *e = ::readdir(m_dir);
        if (!e) {
            m_readError = errno;
            return nullptr;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        return e;
    }
}

ReaddirReader::Kind ReaddirReader::kindOf(const dirent *entry) const
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::RegularFile;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        // Flags 0 follow a link, so a link to a folder counts as a Folder.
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
