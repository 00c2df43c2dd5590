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

DirectoryReader::Kind DirectoryReader::kindOf(const dirent *entry) const
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::RegularFile;
    case DT_LNK:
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
