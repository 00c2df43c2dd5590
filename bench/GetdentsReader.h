#pragma once

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

// The folder reader the scan used before it read folders with readdir:
// getdents64 straight into a buffer of its own, one buffer per thread shared
// by the folders read one after another. Kept here as the anchor of the scan
// figures, with the scan reader's interface.
class GetdentsReader
{
public:
    explicit GetdentsReader(const char *path);
    ~GetdentsReader();
    GetdentsReader(const GetdentsReader &) = delete;
    GetdentsReader &operator=(const GetdentsReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int openError() const { return m_openError; }
    int fd() const { return m_fd; }
    bool stat(struct stat &st) const;

    const dirent *next();
    int readError() const { return m_readError; }

    enum class Kind { Folder, RegularFile, Other };
    Kind kindOf(const dirent *entry) const;

private:
    int m_fd = -1;
    int m_openError = 0;
    int m_readError = 0;
    std::unique_ptr<char[]> m_ownBuffer;
    char *m_buffer = nullptr;
    bool m_borrowed = false;
    long m_filled = 0;
    long m_offset = 0;
};
