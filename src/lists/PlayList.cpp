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

void PlayList::replace(QStringList items)
{
    m_items = std::move(items);
    m_current = m_items.isEmpty() ? 0 : 1;
}
