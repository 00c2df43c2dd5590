/*
 * Flags names that hold control characters or text that is not well-formed, both for raw byte
 * names and for QStrings, and checks byte strings for strict UTF-8. Both byte checks use
 * decodeUtf8, which rejects overlong forms, surrogates and values above 0x10FFFF.
 */
#include "paths/OddChars.h"

namespace {

// No code point reaches this value, so it cannot be mistaken for a decoded result.
constexpr char32_t Invalid = 0xFFFFFFFF;

bool isOddCodePoint(char32_t c)
{
    // The C0 controls below 32, DEL at 127, and the C1 controls from 128 to 159.
    return c < 32 || (c >= 127 && c <= 159);
}

// Decodes one code point at bytes[i] and advances i; Invalid when the bytes
// there are not strict UTF-8.
char32_t decodeUtf8(std::string_view bytes, size_t &i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return Invalid;
    }
    // The lead needs extra bytes after it: a lead at index 5 with extra 2 needs indices 6 and 7,
    // so the size must exceed 7.
    if (i + extra >= bytes.size())
        return Invalid;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return Invalid;
        c = (c << 6) | (b & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, so that overlong form is
    // Invalid.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return Invalid;
    i += extra + 1;
    return c;
}

}

bool HasOddChars(std::string_view rawName)
{
    size_t i = 0;
    while (i < rawName.size()) {
        const char32_t c = decodeUtf8(rawName, i);
        if (c == Invalid || isOddCodePoint(c))
            return true;
    }
    return false;
}

bool HasOddChars(const QString &name)
{
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = name.at(i);
        // A well-formed surrogate pair is one supplementary character and never a control, so both
        // halves are skipped; a lone half counts as odd.
        if (c.isHighSurrogate() && i + 1 < size && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || isOddCodePoint(c.unicode()))
            return true;
    }
    return false;
}

namespace OddChars {

bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        // ASCII runs dominate file names; skip them without decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        // Only well-formedness matters here, so control characters pass.
        if (decodeUtf8(bytes, i) == Invalid)
            return false;
    }
    return true;
}

}
