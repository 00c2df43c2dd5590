/*
 * Keeps playback texts at 1-based positions with a current position, and bumps a version counter
 * on every content change, including removals that find nothing.
 */
#include "PlayList.h"

QString PlayList::item(int position) const
{
    if (position < 1 || position > count())
        return QString();
    return m_items.at(position - 1);
}

void PlayList::setCurrent(int position)
{
    if (position >= 1 && position <= count())
        m_current = position;
}

void PlayList::replaceTexts(PathTable items)
{
    m_items = std::move(items);
    m_current = m_items.isEmpty() ? 0 : 1;
    ++m_version;
}

void PlayList::removeAll(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    ++m_version;
    // Walks from the end so removeAt shifts only items already visited: removing a from a, b, a
    // with current 3 leaves b at position 1, current.
    for (int i = count(); i >= 1; --i) {
        if (m_items.utf8At(i - 1) != QByteArrayView(utf8))
            continue;
        m_items.removeAt(i - 1);
        if (i <= m_current)
            --m_current;
    }
    if (m_items.isEmpty())
        m_current = 0;
    else if (m_current < 1)
        m_current = count();
}
