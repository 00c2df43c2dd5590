#include "scan/DirectoryReader.h"

#include "trap/TrapError.h"

#include <cerrno>
#include <cstring>

// opendir() rather than open() and fdopendir(): two calls fewer per folder.
DirectoryReader::DirectoryReader(const char *path)
    : m_path(path)
    , m_dir(::opendir(path))
{
    if (m_dir)
        m_fd = ::dirfd(m_dir);
    else
        m_openError = errno;
}

DirectoryReader::~DirectoryReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool DirectoryReader::stat(struct stat &st) const
{
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0;
}

const dirent *DirectoryReader::next()
{
    if (!m_dir)
        return nullptr;
    for (;;) {
        errno = 0;
        const dirent *e = ::readdir(m_dir);
        if (!e) {
            m_readError = errno != 0 ? errno : (removed() ? ENOENT : 0);
            return nullptr;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        return e;
    }
}

// readdir() reports a folder removed while it was read as its end, as if the
// listing were whole (POSIX lets it), yet the scan must learn that the folder
// is gone. A removed folder has no links left; as some file systems report
// none for any folder, its path decides then.
bool DirectoryReader::removed() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || st.st_nlink != 0)
        return false;
    struct stat now;
    return ::stat(m_path.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino;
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
