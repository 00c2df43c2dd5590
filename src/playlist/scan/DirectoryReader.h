#pragma once

#include <dirent.h>
#include <string>
#include <sys/stat.h>

// One folder opened and read entry by entry with glibc's opendir/readdir.
// The entry types come from the listing itself where the file system gives
// them, so most entries cost no extra call.
class DirectoryReader
{
public:
    explicit DirectoryReader(const char *path);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    // errno of the failed open; 0 when open.
    int openError() const { return m_openError; }
    int fd() const { return m_fd; }
    bool stat(struct stat &st) const;

    // The next entry other than "." and ".."; nullptr at the end or when
    // reading failed (then readError() is not 0). A folder removed while it
    // is read fails with ENOENT.
    const dirent *next();
    int readError() const { return m_readError; }

    enum class Kind { Folder, RegularFile, Other };
    // Follows symbolic links; asks the file system only when the listing
    // did not say.
    Kind kindOf(const dirent *entry) const;
    bool isFolder(const dirent *entry) const { return kindOf(entry) == Kind::Folder; }
    bool isRegularFile(const dirent *entry) const { return kindOf(entry) == Kind::RegularFile; }

    // The error box's description for an errno.
    static std::string describe(int error);

private:
    bool removed() const;

    std::string m_path;
    DIR *m_dir = nullptr;
    int m_fd = -1;
    int m_openError = 0;
    int m_readError = 0;
};
