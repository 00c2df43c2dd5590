/*
 * Reads and writes one section of a QSettings INI file by hand, byte for byte as QSettings itself
 * writes it. split cuts the file into the text before and after the section and decodes the
 * section's keys and values. compose writes new values back between those untouched parts. A line
 * is accepted only when writing its decoded key and value again gives exactly the same bytes;
 * otherwise exact is cleared and all values are dropped. Values are written by a single-pass
 * encoder when the text has no surrogates, and otherwise by a character-by-character path through
 * a UTF-8 encoder, with the same escaping either way.
 */
#include "settings/IniSyntax.h"

#include <QStringEncoder>

#include <array>
#include <string>

namespace IniSyntax {

namespace {

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Upper-case digits for the %XX and %UXXXX key escapes; readKey accepts only these, so a
// lower-case %2f is not read as a key of ours.
const char UpperHex[] = "0123456789ABCDEF";

// QSettings wraps a text holding NUL characters in @String(...).
constexpr char StringPrefix[] = {'@', 'S', 't', 'r', 'i', 'n', 'g', '('};

// Bytes gathered in a small buffer and handed on in blocks: appending byte by
// byte to a QByteArray costs a capacity check each time.
class Buffered
{
public:
    // Keeps a reference to out, so out must outlive the buffer; whatever is still in the block is
    // appended when the buffer is destroyed.
    explicit Buffered(QByteArray &out)
        : m_out(out)
    {
    }
    ~Buffered() { flush(); }
    void put(char c)
    {
        // A full block goes out before the next byte is stored, so at most 8192 bytes ever wait in
        // m_block.
        if (m_used == sizeof m_block)
            flush();
        m_block[m_used++] = c;
    }
    void put(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void flush()
    {
        m_out.append(m_block, m_used);
        m_used = 0;
    }

private:
    QByteArray &m_out;
    char m_block[8192];
    qsizetype m_used = 0;
};

void putHex(Buffered &out, char16_t c)
{
    // Lower case and no leading zeros, as QSettings writes them.
    out.put('\\');
    out.put('x');
    // For example, U+0001 gives \x1 and U+001F gives \x1f.
    out.put(QByteArray::number(uint(c), 16).constData());
}

void putThroughConverter(Buffered &out, QStringEncoder &toUtf8, QChar c)
{
    // One character at a time through the shared encoder, whose kept state joins a high surrogate
    // with the low one passed in the next call.
    const QByteArray bytes = toUtf8(QStringView(&c, 1));
    for (char b : bytes)
        out.put(b);
}

bool quotesNeeded(const QString &text)
{
    // An empty value is written as nothing at all between "=" and the line end.
    if (text.isEmpty())
        return false;
    // A text starting with "@" is written with "@@" and one holding NUL as
    // @String(...): neither starts nor ends blank then.
    if (!text.contains(QChar(u'\0')) && (text.front() == u' ' || text.back() == u' '))
        return true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ';' || u == ',' || u == '=')
            return true;
    }
    return false;
}

// Character by character through one UTF-8 converter, as QSettings does: for
// texts holding surrogates, where the converter's state decides what comes
// out (an unpaired one becomes U+FFFD, or nothing at the very end).
void escapeInto(Buffered &out, const QString &text)
{
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    // Set after \0 or a \x escape, and cleared by any character written plainly.
    bool escapeNextIfHex = false;
    const auto one = [&](QChar qc) {
        const char16_t c = qc.unicode();
        // After \0 or \xNN a hex digit would be read as part of the number.
        if (escapeNextIfHex && isHexDigit(c)) {
            putHex(out, c);
            return;
        }
        escapeNextIfHex = false;
        switch (c) {
        case u'\0':
            out.put("\\0");
            escapeNextIfHex = true;
            return;
        case u'\a':
            out.put("\\a");
            return;
        case u'\b':
            out.put("\\b");
            return;
        case u'\f':
            out.put("\\f");
            return;
        case u'\n':
            out.put("\\n");
            return;
        case u'\r':
            out.put("\\r");
            return;
        case u'\t':
            out.put("\\t");
            return;
        case u'\v':
            out.put("\\v");
            return;
        case u'"':
        case u'\\':
            out.put('\\');
            out.put(char(c));
            return;
        default:
            break;
        }
        // Any other control character, such as U+001B, goes out as a \x escape, here \x1b.
        if (c <= 0x1F) {
            putHex(out, c);
            escapeNextIfHex = true;
        } else {
            putThroughConverter(out, toUtf8, qc);
        }
    };
    // The wrapper passes through one() like the text, so the flag its last character leaves ("("
    // clears it) is right for the text's first character.
    const bool wrapped = text.contains(QChar(u'\0'));
    if (wrapped) {
        for (char c : StringPrefix)
            one(QLatin1Char(c));
    } else if (text.startsWith(u'@')) {
        // A leading @ is doubled: this call writes one @ and the loop writes the text's own.
        one(u'@');
    }
    for (QChar qc : text)
        one(qc);
    // After a text ending in NUL the flag is still set, but ")" is not a hex digit and so goes out
    // plain.
    if (wrapped)
        one(u')');
}

// QSettings' line reader: where the next line starts and ends, and its first
// "=" outside quotes. A quoted part and a backslash-escaped line end carry a
// line on; lines starting with ";" are skipped.
struct Line
{
    qsizetype start = 0;
    qsizetype length = 0;
    // An offset into the whole data, counted the same way as start; -1 when no "=" stands outside
    // quotes.
    qsizetype equals = -1;
    // True when the data ran out inside quotes; split then treats the section as not exact.
    bool endsInQuotes = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Skips blanks from pos and returns false once nothing is left. It leaves pos on the line break,
// so the next call skips that break as a blank.
bool readLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && isSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            // A backslash takes the following byte with it, and a CR LF or LF CR pair as one. An
            // escaped line end therefore continues the line.
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ";" first on the line makes the rest a comment: it is skipped with the blanks
            // after it, and the line starts again. A ";" elsewhere outside quotes ends the line,
            // and the next call sees it first.
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    line.endsInQuotes = inQuotes;
    // Zero only when nothing but blanks and comments was left before the end of data.
    return line.length > 0;
}

// Keys this program writes: letters, digits, "_-." and %XX / %UXXXX.
// Anything else is left to QSettings.
bool readKey(QByteArrayView raw, QString &key)
{
    // For example, My%20Key reads as "My Key" and %U00E9 as é. A lower-case hex digit, a cut-off
    // escape or any other byte rejects the key.
    key.clear();
    const auto hex = [&](qsizetype at, int digits, char16_t &value) {
        if (at + digits > raw.size())
            return false;
        value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = raw[at + i];
            const char *p = std::char_traits<char>::find(UpperHex, 16, c);
            if (!p)
                return false;
            // At most four digits, so the value always fits char16_t; %U20AC gives 0x20AC.
            value = char16_t(value * 16 + (p - UpperHex));
        }
        return true;
    };
    for (qsizetype i = 0; i < raw.size();) {
        const char c = raw[i];
        if (isAsciiLetterOrDigit(char16_t(uchar(c))) || c == '_' || c == '-' || c == '.') {
            key += QLatin1Char(c);
            ++i;
        } else if (c == '%') {
            char16_t value;
            if (i + 1 < raw.size() && raw[i + 1] == 'U') {
                if (!hex(i + 2, 4, value))
                    return false;
                i += 6;
            } else {
                if (!hex(i + 1, 2, value))
                    return false;
                i += 3;
            }
            key += QChar(value);
        } else {
            return false;
        }
    }
    // An empty key, as on a line that starts with "=", is not one of ours.
    return !key.isEmpty();
}

enum CharClass : unsigned char { Plain, Quoted, Hex, Special };

// What each ASCII character needs: "Quoted" ones make the value quoted,
// "Hex" ones are escaped right after \0 or \xNN.
constexpr std::array<unsigned char, 128> asciiClasses()
{
    // The zero-filled array makes the rest of ASCII Plain. Control characters, the double quote
    // and the backslash are Special and get escaped.
    std::array<unsigned char, 128> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[c] = Special;
    classes['"'] = Special;
    classes['\\'] = Special;
    classes[';'] = Quoted;
    classes[','] = Quoted;
    classes['='] = Quoted;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = Hex;
    for (int c = 'a'; c <= 'f'; ++c)
        classes[c] = Hex;
    for (int c = 'A'; c <= 'F'; ++c)
        classes[c] = Hex;
    return classes;
}
constexpr std::array<unsigned char, 128> AsciiClasses = asciiClasses();

// The same form as putHex, lower case and with no leading zero: 0x1 gives \x1 and 0x1F gives \x1f,
// so at most four bytes.
char *hexEscape(char *p, char16_t c)
{
    static const char lower[] = "0123456789abcdef";
    *p++ = '\\';
    *p++ = 'x';
    if (c >= 16)
        *p++ = lower[(c >> 4) & 0xF];
    *p++ = lower[c & 0xF];
    return p;
}

// The same bytes as escapeInto for a text without surrogates, in one pass
// over a local block; false, with out partly written, at a surrogate.
bool appendWithoutSurrogates(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    char block[8192];
    char *p = block;
    // Sixteen bytes of room stay free below the end. One character writes at most four, and the
    // closing bracket one more, so nothing overruns before the next flush.
    char *const limit = block + sizeof block - 16;
    const auto flush = [&] {
        out.append(block, p - block);
        p = block;
    };
    const bool wrapped = text.contains(QChar(u'\0'));
    if (wrapped) {
        for (char c : StringPrefix)
            *p++ = c;
    } else if (text.startsWith(u'@')) {
        *p++ = '@';
    }
    bool quotes = false;
    bool escapeNextIfHex = false;
    for (QChar qc : text) {
        // The check comes before each character, so the free room is always there for that
        // character's output.
        if (p > limit)
            flush();
        const char16_t c = qc.unicode();
        if (c < 0x80) {
            switch (AsciiClasses[c]) {
            case Plain:
                *p++ = char(c);
                escapeNextIfHex = false;
                continue;
            case Quoted:
                quotes = true;
                *p++ = char(c);
                escapeNextIfHex = false;
                continue;
            // The flag stays set after an escaped digit, so a text of NUL, "a", "b" is written
            // \0\x61\x62.
            case Hex:
                // After \0 or \xNN a hex digit would be read as part of the
                // number.
                if (escapeNextIfHex)
                    p = hexEscape(p, c);
                else
                    *p++ = char(c);
                continue;
            default:
                break;
            }
            escapeNextIfHex = false;
            *p++ = '\\';
            switch (c) {
            case u'\0':
                *p++ = '0';
                escapeNextIfHex = true;
                break;
            case u'\a':
                *p++ = 'a';
                break;
            case u'\b':
                *p++ = 'b';
                break;
            case u'\f':
                *p++ = 'f';
                break;
            case u'\n':
                *p++ = 'n';
                break;
            case u'\r':
                *p++ = 'r';
                break;
            case u'\t':
                *p++ = 't';
                break;
            case u'\v':
                *p++ = 'v';
                break;
            case u'"':
            case u'\\':
                *p++ = char(c);
                break;
            default:
                // p - 1 writes over the backslash just put, since hexEscape writes its own.
                p = hexEscape(p - 1, c);
                escapeNextIfHex = true;
                break;
            }
            continue;
        }
        // A surrogate's bytes depend on its partner, which only the converter path handles;
        // appendValue cuts off what was written here.
        if (qc.isSurrogate())
            return false;
        escapeNextIfHex = false;
        // For example, é (U+00E9) gives C3 A9, and € (U+20AC) gives E2 82 AC.
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    if (wrapped)
        *p++ = ')';
    flush();
    // The blank test looks at the written bytes, so a leading "@@" or a "@String(" wrapper hides a
    // space, just as quotesNeeded decides.
    if (quotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
    return true;
}
}

// A "/" becomes a backslash, the group separator. For example, "a b/c" becomes a%20b\c, é becomes
// %E9 and € becomes %U20AC.
void appendKey(QByteArray &out, QStringView key)
{
    for (QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if (isAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += UpperHex[c / 16];
            out += UpperHex[c % 16];
        } else {
            out += "%U";
            out += UpperHex[(c >> 12) & 0xF];
            out += UpperHex[(c >> 8) & 0xF];
            out += UpperHex[(c >> 4) & 0xF];
            out += UpperHex[c & 0xF];
        }
    }
}

void appendValue(QByteArray &out, const QString &value)
{
    const qsizetype start = out.size();
    // The fast path runs first. At a surrogate its partial output is cut back to start, and the
    // value is written again through the converter.
    if (appendWithoutSurrogates(out, value))
        return;
    out.truncate(start);
    const bool quotes = quotesNeeded(value);
    Buffered buffered(out);
    if (quotes)
        buffered.put('"');
    escapeInto(buffered, value);
    if (quotes)
        buffered.put('"');
}

bool readValue(QByteArrayView raw, QString &value)
{
    // Strips one pair of outer quotes, decodes the escapes and decodes the runs between them as
    // UTF-8, then undoes the @ forms. It accepts the result only if appendValue gives raw back
    // unchanged.
    value.clear();
    QByteArrayView body = raw;
    const bool quoted = body.size() >= 2 && body.front() == '"' && body.back() == '"';
    if (quoted)
        body = body.sliced(1, body.size() - 2);
    QString text;
    text.reserve(body.size());
    qsizetype runStart = 0;
    // Plain bytes are decoded as whole UTF-8 runs, so a multi-byte character is never split.
    const auto endRun = [&](qsizetype end) {
        if (end > runStart)
            text += QString::fromUtf8(body.sliced(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < body.size();) {
        const char c = body[i];
        // appendValue never writes an unescaped quote inside the value.
        if (c == '"')
            return false;
        if (c != '\\') {
            ++i;
            continue;
        }
        endRun(i);
        if (i + 1 >= body.size())
            return false;
        const char e = body[i + 1];
        i += 2;
        switch (e) {
        case '0':
            text += QChar(u'\0');
            break;
        case 'a':
            text += QChar(u'\a');
            break;
        case 'b':
            text += QChar(u'\b');
            break;
        case 'f':
            text += QChar(u'\f');
            break;
        case 'n':
            text += QChar(u'\n');
            break;
        case 'r':
            text += QChar(u'\r');
            break;
        case 't':
            text += QChar(u'\t');
            break;
        case 'v':
            text += QChar(u'\v');
            break;
        case '"':
        case '\\':
            text += QLatin1Char(e);
            break;
        case 'x': {
            // Our writer puts at most two digits; whatever follows is not a
            // hex digit, so the reader stops where we do.
            char16_t v = 0;
            qsizetype digits = 0;
            while (i < body.size() && isHexDigit(char16_t(uchar(body[i])))) {
                const char d = body[i++];
                // (d | 0x20) lowers A-F, so one formula takes both cases: \x1F gives 31.
                v = char16_t(v * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10));
                if (++digits > 2)
                    return false;
            }
            if (digits == 0)
                return false;
            text += QChar(v);
            break;
        }
        default:
            return false;
        }
        runStart = i;
    }
    endRun(body.size());
    // 8 is the length of the prefix and 9 adds the closing bracket. For example, @String(a\0b)
    // keeps a, NUL, b.
    if (text.startsWith(QLatin1String("@String(")) && text.endsWith(u')')) {
        text = text.mid(8, text.size() - 9);
    } else if (text.startsWith(u'@')) {
        // "@@" stands for "@"; a single "@" starts one of QSettings' typed
        // values.
        if (!text.startsWith(QLatin1String("@@")))
            return false;
        text.remove(0, 1);
    }
    // Only the exact form our writer gives is ours to read: then QSettings
    // reads it the same way (the writer's round trip is tested against it).
    QByteArray again;
    again.reserve(raw.size());
    appendValue(again, text);
    // Any other spelling fails here: \x41 for A, an upper-case \x1F, or a pair of quotes the value
    // does not need.
    if (again != raw)
        return false;
    value = std::move(text);
    return true;
}

// Collects the section's key-value pairs and keeps the bytes before and after the section as they
// are. Any doubt about how QSettings would read the file clears exact, which at the end also drops
// every value.
Parts split(QByteArrayView file, const QString &section)
{
    Parts parts;
    const QByteArray ours = section.toUtf8();
    // A UTF-8 byte order mark is skipped for reading but stays in before, because before is copied
    // from offset 0.
    qsizetype pos = file.startsWith("\xef\xbb\xbf") ? 3 : 0;
    qsizetype ourStart = -1;
    qsizetype ourEnd = -1;
    bool inOurs = false;
    bool inRoot = true;
    QStringList seen;
    Line line;
    while (readLine(file, pos, line)) {
        const QByteArrayView text = file.sliced(line.start, line.length);
        if (line.endsInQuotes)
            parts.exact = false;
        if (text.startsWith('[')) {
            // The section runs up to the next header's first byte, so blank and comment lines
            // before that header fall inside it.
            if (inOurs)
                ourEnd = line.start;
            qsizetype close = text.indexOf(']');
            if (close < 0) {
                // A header without "]" still counts, its name running to the line end, but
                // formatError is set.
                parts.formatError = true;
                close = text.size();
            }
            const QByteArrayView name = text.first(close).sliced(1).trimmed();
            // Keys under [General], in any letter case, are top-level keys like those before the
            // first header.
            inRoot = name.compare("general", Qt::CaseInsensitive) == 0;
            inOurs = name == QByteArrayView(ours);
            if (inOurs) {
                // A second header with the same name makes the section ambiguous.
                if (ourStart >= 0)
                    parts.exact = false;
                else
                    ourStart = line.start;
            } else if (name.startsWith(ours) || name.contains('%') || name.contains('\\')) {
                // Could name this section or one under it in another spelling.
                parts.exact = false;
            }
            continue;
        }
        if (line.equals < 0) {
            // A line that is neither a header nor holds an "=" outside quotes is flagged and
            // skipped.
            if (!text.startsWith(';'))
                parts.formatError = true;
            continue;
        }
        // line.equals counts from the start of the file, so the line's own offset is taken off: a
        // line at 40 with its "=" at 43 has a key three bytes long.
        const QByteArrayView rawKey = text.first(line.equals - line.start).trimmed();
        if (inRoot && rawKey.startsWith(ours))
            parts.exact = false; // "Tessaloop\Key" at the top belongs to the section
        if (!inOurs || !parts.exact)
            continue;
        QString key;
        QString value;
        // A repeated key, or one or a value that does not round-trip, makes the whole section
        // inexact.
        if (!readKey(rawKey, key) || seen.contains(key)
            || !readValue(text.sliced(line.equals - line.start + 1), value)) {
            parts.exact = false;
            continue;
        }
        seen.append(key);
        parts.values.append({key, value});
    }
    if (inOurs)
        ourEnd = file.size();
    // Something written after a file that ends mid-line would join that line.
    if (!file.isEmpty() && file.back() != '\n')
        parts.exact = false;
    // Without the section, the whole file is before and after stays empty.
    if (ourStart < 0) {
        parts.before = file.toByteArray();
    } else {
        parts.hasSection = true;
        parts.before = file.first(ourStart).toByteArray();
        parts.after = file.sliced(ourEnd).toByteArray();
    }
    if (!parts.exact)
        parts.values.clear();
    return parts;
}

namespace {

// A new section goes last, after a blank line, as QSettings adds it.
void addSeparator(QByteArray &before)
{
    // An empty file gets no blank line, so a new section starts the file.
    if (before.isEmpty())
        return;
    if (!before.endsWith('\n'))
        before += '\n';
    before += '\n';
}

}

Parts withSectionAdded(Parts parts)
{
    // The separator goes into before now, and hasSection tells compose not to add a second one.
    addSeparator(parts.before);
    parts.hasSection = true;
    return parts;
}

QByteArray compose(const Parts &parts, const QString &section, const QList<QPair<QString, QString>> &values)
{
    // Only a capacity guess: keys may grow threefold through %XX, values by about one byte in
    // sixteen for escapes, plus 8 per pair for "=" and the line break.
    qsizetype size = parts.before.size() + parts.after.size() + section.size() + 8;
    for (const auto &kv : values)
        size += kv.first.size() * 3 + kv.second.size() + kv.second.size() / 16 + 8;
    QByteArray out;
    out.reserve(size);
    out += parts.before;
    // With no values nothing of the section is written, so before and after are joined directly.
    if (!values.isEmpty()) {
        if (!parts.hasSection)
            addSeparator(out);
        out += '[';
        appendKey(out, section);
        out += "]\n";
        for (const auto &kv : values) {
            appendKey(out, kv.first);
            out += '=';
            appendValue(out, kv.second);
            out += '\n';
        }
        // A blank line parts the section from whatever follows it.
        if (!parts.after.isEmpty())
            out += '\n';
    }
    out += parts.after;
    return out;
}

}
