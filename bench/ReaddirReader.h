#pragma once

#include <dirent.h>
#include <sys/stat.h>

// The scan reader's interface on glibc's streams, plain: the folder opened
// with the same flags as GetdentsReader, then fdopendir() and readdir(); the
// same use of the listing's entry types, the same fstatat() where it gives
// none.
class ReaddirReader
{
public:
    explicit ReaddirReader(const char *path);
    ~ReaddirReader();
    ReaddirReader(const ReaddirReader &) = delete;
    ReaddirReader &operator=(const ReaddirReader &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int openError() const { return m_openError; }
    int fd() const { return m_fd; }
    bool stat(struct stat &st) const;

    const dirent *next();
    int readError() const { return m_readError; }

    enum class Kind { Folder, RegularFile, Other };
    Kind kindOf(const dirent *entry) const;

private:
    DIR *m_dir = nullptr;
    int m_fd = -1;
    int m_openError = 0;
    int m_readError = 0;
};
