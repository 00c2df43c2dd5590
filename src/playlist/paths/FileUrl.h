#pragma once

#include <QString>

#include <QByteArray>

// The local path a file:// URL names ("file:///a%20b.mp3", also with the
// host "localhost"), as the bytes it encodes (a name need not be UTF-8);
// empty for a URL of another host, of another scheme or that is not valid.
QByteArray localPathOfFileUrl(const QByteArray &url);
// The same as text, for names that are UTF-8.
QString LocalPathOfFileUrl(const QString &url);

// Whether a text starts like a URL with an authority ("http://", "smb://"),
// which names no local path.
bool LooksLikeUrl(const QString &text);
