#pragma once

#include <QStringList>

#include "texts/PathTable.h"

// The hidden play list: what playback draws from. 1-based positions and one
// current item whenever it holds items; a new content makes item 1 current.
class PlayList
{
public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    QString item(int position) const;
    // A copy in QStrings, for small lists and tests; the rest read texts().
    QStringList items() const { return m_items.toStringList(); }
    const PathTable &texts() const { return m_items; }

    // 0 only when the list is empty.
    int current() const { return m_current; }
    // Ignored unless 1 <= position <= count().
    void setCurrent(int position);

    void replace(const QStringList &items) { replaceTexts(PathTable(items)); }
    void replaceTexts(PathTable items);
    // Takes every item with this text out. The item before a removed current
    // one becomes current (the last one when it was the first), so moving on
    // in order reaches the item that followed it.
    void removeAll(const QString &text);

    // Changes whenever the items do (not the current item), so whoever keeps
    // something per item knows when to look again.
    quint64 version() const { return m_version; }

private:
    PathTable m_items;
    int m_current = 0;
    quint64 m_version = 0;
};
