#include "playlist/scan/DirectoryReader.h"

#include "app/trap/TrapError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

DirectoryReader::DirectoryReader(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    m_dir = ::fdopendir(fd);
    if (!m_dir) {
        m_openError = errno;
        ::close(fd);
    }
}

DirectoryReader::~DirectoryReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

int DirectoryReader::fd() const
{
    return m_dir ? ::dirfd(m_dir) : -1;
}

bool DirectoryReader::stat(struct stat &st) const
{
    return m_dir && ::fstat(fd(), &st) == 0;
}

const dirent *DirectoryReader::next()
{
    if (!m_dir)
        return nullptr;
    for (;;) {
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

bool DirectoryReader::statEntry(const dirent *entry, struct stat &st) const
{
    return ::fstatat(fd(), entry->d_name, &st, 0) == 0;
}

bool DirectoryReader::isFolder(const dirent *entry) const
{
    switch (entry->d_type) {
    case DT_DIR:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return statEntry(entry, st) && S_ISDIR(st.st_mode);
    }
    default:
        return false;
    }
}

bool DirectoryReader::isRegularFile(const dirent *entry) const
{
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return statEntry(entry, st) && S_ISREG(st.st_mode);
    }
    default:
        return false;
    }
}

std::string DirectoryReader::describe(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return TrapErrors::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return TrapErrors::PathNotFound;
    case EMFILE:
    case ENFILE:
        return "Too many files";
    case EIO:
        return "Device I/O error";
    case ENAMETOOLONG:
        return "Bad file name or number";
    default:
        return std::strerror(error);
    }
}
