#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The texts of a list, packed: every text as UTF-8, one after another in a
// single buffer, and where each one ends. A library's paths are mostly
// ASCII; as QStrings each would take a UTF-16 copy and an allocation of its
// own (some 160 bytes for 60 characters, beside a 24-byte slot), here it
// takes its bytes and 4. Copies share both buffers until one is changed.
//
// Any QString that is valid UTF-16 comes back as it went in; an unpaired
// surrogate (no file name yields one) would come back as U+FFFD.
class PathTable
{
public:
    PathTable() = default;
    explicit PathTable(const QStringList &texts);

    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    QString at(qsizetype i) const { return QString::fromUtf8(utf8At(i)); }
    QByteArrayView utf8At(qsizetype i) const;

    void append(const QString &text);
    void appendUtf8(QByteArrayView text);
    // head and tail joined as one text: a folder and a name.
    void appendUtf8(QByteArrayView head, QByteArrayView tail);
    void append(const PathTable &other);
    void removeAt(qsizetype i);
    // Before text i; at size() it appends.
    void insert(qsizetype i, const QString &text);
    void replace(qsizetype i, const QString &text);
    void clear();
    // Keeps the texts keep says yes to, in order; it is given each text's
    // index and bytes (the table itself is mid-change while it runs).
    void keepIf(const std::function<bool(qsizetype, QByteArrayView)> &keep);
    // Room for that many more texts of that many bytes in all.
    void reserve(qsizetype texts, qsizetype bytes);
    // Gives back what reserve or removals left unused.
    void squeeze();

    qsizetype indexOf(const QString &text, qsizetype from = 0) const;
    bool contains(const QString &text) const { return indexOf(text) >= 0; }

    QStringList toStringList() const;

    friend bool operator==(const PathTable &a, const PathTable &b)
    {
        return a.m_ends == b.m_ends && a.m_text == b.m_text;
    }
    friend bool operator!=(const PathTable &a, const PathTable &b) { return !(a == b); }

private:
    qsizetype startOf(qsizetype i) const { return i == 0 ? 0 : qsizetype(m_ends.at(i - 1)); }

    QByteArray m_text;
    // 32 bits: 4 GB of text is far beyond any list.
    QList<quint32> m_ends;
};
