/*
 * Walks the descriptors listed in /proc/self/fd and shuts down both directions of each that is a
 * socket; other descriptors stay open.
 */
#include "ProcessEnd.h"

#include <dirent.h>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>

void ProcessEnd::releaseConnections()
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    const int own = ::dirfd(fds);
    while (const dirent *e = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // The entries "." and ".." parse to no digits, and the listing's own descriptor is passed
        // over.
        if (end == e->d_name || *end != '\0' || fd == own)
            continue;
        struct stat st;
        if (::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            ::shutdown(int(fd), SHUT_RDWR);
    }
    ::closedir(fds);
}
