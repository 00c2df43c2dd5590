/*
 * Probes and writes the kernel's drop_caches control; the sync beforehand writes dirty pages out
 * so they can be dropped too.
 */
#include "BenchStats.h"

#include <fcntl.h>
#include <unistd.h>

bool canDropCaches()
{
    return ::access("/proc/sys/vm/drop_caches", W_OK) == 0;
}

bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}
