/*
 * Keeps a list of texts as UTF-8 bytes packed end to end in m_text, with m_ends holding where each
 * text ends, so entry i runs from startOf(i) to m_ends[i]. Each edit that moves bytes shifts every
 * later end by the change in length. Lookups compare UTF-8 bytes, so a QString is converted once
 * per call.
 */
#include "texts/PathTable.h"

#include <cstring>

PathTable::PathTable(const QStringList &texts)
{
    qsizetype bytes = 0;
    for (const QString &text : texts)
        bytes += text.size(); // right for ASCII, a start for the rest
    reserve(texts.size(), bytes);
    for (const QString &text : texts)
        append(text);
}

QByteArrayView PathTable::utf8At(qsizetype i) const
{
    const qsizetype start = startOf(i);
    return QByteArrayView(m_text.constData() + start, qsizetype(m_ends.at(i)) - start);
}

void PathTable::append(const QString &text)
{
    appendUtf8(text.toUtf8());
}

void PathTable::appendUtf8(QByteArrayView text)
{
    m_text.append(text);
    m_ends.append(quint32(m_text.size()));
}

void PathTable::appendUtf8(QByteArrayView head, QByteArrayView tail)
{
    m_text.append(head).append(tail);
    m_ends.append(quint32(m_text.size()));
}

void PathTable::append(const PathTable &other)
{
    // An empty table takes the other whole instead of copying it offset by offset.
    if (isEmpty()) {
        *this = other;
        return;
    }
    const quint32 offset = quint32(m_text.size());
    m_text.append(other.m_text);
    m_ends.reserve(m_ends.size() + other.m_ends.size());
    // Example: this table holds "ab" (ends [2]), and the other's ends [1, 3] become [3, 5].
    for (quint32 end : other.m_ends)
        m_ends.append(offset + end);
}

void PathTable::removeAt(qsizetype i)
{
    const qsizetype start = startOf(i);
    const quint32 length = m_ends.at(i) - quint32(start);
    m_text.remove(start, length);
    m_ends.removeAt(i);
    // Example: with ends [2, 5, 9], removing entry 1 (3 bytes) leaves [2, 6].
    for (qsizetype k = i; k < m_ends.size(); ++k)
        m_ends[k] -= length;
}

void PathTable::insert(qsizetype i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const qsizetype start = startOf(i);
    m_text.insert(start, utf8);
    // The new entry's end starts at start, and the loop then adds its byte length to it and to
    // every later end: with ends [2, 5], inserting 4 bytes at 1 gives [2, 6, 9].
    m_ends.insert(i, quint32(start));
    for (qsizetype k = i; k < m_ends.size(); ++k)
        m_ends[k] += quint32(utf8.size());
}

void PathTable::replace(qsizetype i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const qsizetype start = startOf(i);
    const qsizetype oldLength = qsizetype(m_ends.at(i)) - start;
    m_text.replace(start, oldLength, utf8);
    // Signed, since the new text may be shorter; equal lengths leave every end as it is.
    const qsizetype change = utf8.size() - oldLength;
    if (change == 0)
        return;
    for (qsizetype k = i; k < m_ends.size(); ++k)
        m_ends[k] = quint32(qsizetype(m_ends.at(k)) + change);
}

void PathTable::clear()
{
    m_text.clear();
    m_ends.clear();
}

void PathTable::keepIf(const std::function<bool(qsizetype, QByteArrayView)> &keep)
{
    // In place: a restored list of 100,000 texts is not copied to drop a few.
    char *text = m_text.data();
    qsizetype written = 0;
    qsizetype kept = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_ends.size(); ++i) {
        const qsizetype end = qsizetype(m_ends.at(i));
        if (keep(i, QByteArrayView(text + start, end - start))) {
            // written never passes start, so bytes only move toward the front and no text still to
            // be tested is overwritten; keep sees each entry's original index.
            if (written != start)
                std::memmove(text + written, text + start, size_t(end - start));
            written += end - start;
            m_ends[kept++] = quint32(written);
        }
        start = end;
    }
    m_text.truncate(written);
    m_ends.resize(kept);
}

void PathTable::reserve(qsizetype texts, qsizetype bytes)
{
    m_ends.reserve(m_ends.size() + texts);
    m_text.reserve(m_text.size() + bytes);
}

void PathTable::squeeze()
{
    m_text.squeeze();
    m_ends.squeeze();
}

qsizetype PathTable::indexOf(const QString &text, qsizetype from) const
{
    const QByteArray wanted = text.toUtf8();
    // A negative from counts as 0, and the result is -1 when no entry matches.
    for (qsizetype i = qMax<qsizetype>(from, 0); i < size(); ++i) {
        if (utf8At(i) == QByteArrayView(wanted))
            return i;
    }
    return -1;
}

QStringList PathTable::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}
