#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of a line-based list file. A byte-order mark decides the
// encoding (UTF-8 or UTF-16); without one the text is UTF-8, or, for a list
// that is not valid UTF-8 and may be in an older encoding, Latin-1.
// Nothing when the bytes are no text: a NUL or another control character
// than tab, CR and LF, as binary data has and text files do not.
std::optional<QString> PlayListText(const QByteArray &bytes, bool utf8Only);
