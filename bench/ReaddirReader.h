#pragma once

#include <dirent.h>
#include <sys/stat.h>

// The scan reader's interface on glibc's streams: the folder opened with the
// same flags as GetdentsReader, then fdopendir(), or opened by opendir()
// (which adds O_NONBLOCK, and skips fdopendir's two fcntl calls); then
// readdir(). The same use of the listing's entry types, the same fstatat()
// where it gives none.
class ReaddirReader
{
public:
    enum class Open { Fdopendir, Opendir };
    explicit ReaddirReader(const char *path, Open how = Open::Fdopendir);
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

class OpendirReader : public ReaddirReader
{
public:
    explicit OpendirReader(const char *path)
        : ReaddirReader(path, Open::Opendir)
    {
    }
};
