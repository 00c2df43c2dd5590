#pragma once

#include <QString>

// The local path a file:// URL names ("file:///a%20b.mp3", also with the
// host "localhost"); an empty text for a URL of another host, of another
// scheme or that is not valid.
QString LocalPathOfFileUrl(const QString &url);

// Whether a text starts like a URL with an authority ("http://", "smb://"),
// which names no local path.
bool LooksLikeUrl(const QString &text);
