#pragma once

#include <cstddef>
#include <functional>
#include <sys/stat.h>

// A folder's identity: the same folder reached through links or by other
// paths has the same one.
struct FolderId
{
    dev_t device = 0;
    ino_t inode = 0;

    static FolderId of(const struct stat &st) { return {st.st_dev, st.st_ino}; }
    bool operator==(const FolderId &) const = default;
};

template<> struct std::hash<FolderId>
{
    size_t operator()(const FolderId &id) const noexcept
    {
        return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) * 0x9E3779B97F4A7C15ull);
    }
};
