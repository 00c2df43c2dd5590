#pragma once

#include <QString>

#include <string_view>

// A name is odd when it holds a control character (below 32), a code point
// from 127 to 159, or anything that is not valid UTF-8: such a name cannot be
// turned into text and back into the same bytes, so its path could not be
// reopened from a list. "?" is an ordinary character here.

// The name as the file system stores it.
bool HasOddChars(std::string_view rawName);
// The name as text; a lone surrogate counts as not encodable.
bool HasOddChars(const QString &name);

namespace OddChars {
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
}
