#include "scan/DescentRule.h"

#include "files/HomeTrash.h"

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>

namespace {

std::optional<FolderId> folderIdOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId::of(st);
}

}

bool DescentRule::isMountTrashName(std::string_view name)
{
    constexpr std::string_view Trash = ".Trash";
    if (name == Trash)
        return true;
    if (name.size() <= Trash.size() + 1 || name.substr(0, Trash.size() + 1) != ".Trash-")
        return false;
    for (char c : name.substr(Trash.size() + 1)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

DescentRule::DescentRule()
{
    if (const auto root = folderIdOf(QStringLiteral("/")))
        m_root = *root;
}

DescentRule::DescentRule(const QString &userTrash)
    : DescentRule()
{
    if (!userTrash.isEmpty())
        m_userTrash = folderIdOf(userTrash);
}

DescentRule DescentRule::forCurrentUser()
{
    return DescentRule(homeTrashFolder());
}

bool DescentRule::passes(const FolderId &folder, bool mountTrash) const
{
    if (folder == m_root)
        return true;
    if (mountTrash)
        return false;
    return !(m_userTrash && folder == *m_userTrash);
}

bool DescentRule::isMountTrash(std::string_view name, int parentFd)
{
    if (!isMountTrashName(name))
        return false;
    struct stat self;
    struct stat above;
    if (::fstat(parentFd, &self) != 0 || ::fstatat(parentFd, "..", &above, 0) != 0)
        return false;
    // A mount's top lies on another device than the folder above it; the
    // root is its own parent.
    return self.st_dev != above.st_dev || self.st_ino == above.st_ino;
}
