#pragma once

#include <QString>

#include <sys/types.h>

// The kernel's own file systems (/proc, /sys, /dev and the like) hold no
// music, and walking them reads without end: paths from outside and the folder
// walks leave them alone.
namespace PseudoFiles {
// True when the open file or folder lies on such a file system.
bool onPseudoFileSystem(int fd);
// The same for a path (followed through links); false when it cannot be looked at.
bool onPseudoFileSystem(const QString &path);
// True for the device folder itself (a plain tmpfs by its type, so told by
// identity): its device and inode.
bool isDeviceFolder(dev_t device, ino_t inode);
}
