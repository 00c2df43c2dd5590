/*
 * Tells whether a descriptor or a path lies on one of the kernel's own file systems, by comparing
 * the f_type that statfs reports with a fixed list of magic numbers. It recognises the device
 * folder by the device and inode that stat gives for /dev.
 */
#include "files/PseudoFiles.h"

#include <QFile>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

bool isPseudoType(__fsword_t type)
{
    switch (static_cast<unsigned long>(type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
    case 0x19800202UL: // mqueue
        return true;
    default:
        return false;
    }
}

struct DeviceFolder
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

DeviceFolder deviceFolder()
{
    struct stat st;
    if (::stat("/dev", &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return {true, st.st_dev, st.st_ino};
}

}

bool PseudoFiles::onPseudoFileSystem(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && isPseudoType(fs.f_type);
}

bool PseudoFiles::onPseudoFileSystem(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct statfs fs;
    return !native.isEmpty() && !native.contains('\0') && ::statfs(native.constData(), &fs) == 0
        && isPseudoType(fs.f_type);
}

bool PseudoFiles::isDeviceFolder(dev_t device, ino_t inode)
{
    // Looked up once, on the first call, and kept for the process. If /dev cannot be stat'ed or is
    // not a folder, known stays false and no pair matches.
    static const DeviceFolder dev = deviceFolder();
    return dev.known && dev.device == device && dev.inode == inode;
}
