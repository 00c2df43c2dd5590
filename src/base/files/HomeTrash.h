#pragma once

#include <QString>

// The user's own trash: "Trash" in the data home, which is $XDG_DATA_HOME
// when that is an absolute path and ~/.local/share otherwise (the XDG rule:
// an unset, empty or relative value means the default).
QString homeTrashFolder();
