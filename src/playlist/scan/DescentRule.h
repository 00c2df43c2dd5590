#pragma once

#include "scan/FolderId.h"

#include <QString>

#include <optional>
#include <string_view>

// Which folders the scan may walk. The desktop's trash folders are left
// alone: the user's own ($XDG_DATA_HOME/Trash) and the ".Trash" and
// ".Trash-<uid>" folders at the top of a mount. The file system root always
// passes. Plain hidden folders pass.
class DescentRule
{
public:
    // Nothing is refused but what the trash names rule out.
    DescentRule();
    // The given folder is the user's trash.
    explicit DescentRule(const QString &userTrash);
    // The trash of the user this process runs as.
    static DescentRule forCurrentUser();

    // mountTrash: what isMountTrash() said of the folder.
    bool passes(const FolderId &folder, bool mountTrash) const;

    // True when the name is ".Trash" or ".Trash-" and digits and the folder
    // it lies in (parentFd) is the top of a mount. Looks at the parent only
    // for such names.
    static bool isMountTrash(std::string_view name, int parentFd);
    // ".Trash", or ".Trash-" followed by digits.
    static bool isMountTrashName(std::string_view name);

private:
    FolderId m_root;
    std::optional<FolderId> m_userTrash;
};
