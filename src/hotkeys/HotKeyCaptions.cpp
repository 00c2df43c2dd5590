#include "HotKeyCaptions.h"

#include <QRegularExpression>

void HotKeyCaptions::setTriggers(const Triggers &triggers)
{
    m_triggers = triggers;
    m_followDesktop = true;
}

void HotKeyCaptions::clear()
{
    m_triggers = Triggers();
    m_followDesktop = false;
}

QString HotKeyCaptions::caption(const QString &designed) const
{
    if (!m_followDesktop)
        return designed;
    static const QRegularExpression key(QStringLiteral(" \\(Ctrl\\+Shift\\+([A-Z])\\)$"));
    const QRegularExpressionMatch match = key.match(designed);
    if (!match.hasMatch())
        return designed;
    // The caption advertises the row of its letter (X, not V, for start/stop).
    const char letter = static_cast<char>(match.captured(1).at(0).toLower().unicode());
    for (std::size_t row = 0; row < HotKeyTable.size(); ++row) {
        if (HotKeyTable[row].keysym != static_cast<std::uint32_t>(letter))
            continue;
        const QString text = designed.left(match.capturedStart());
        if (m_triggers[row].isEmpty())
            return text;
        return text + QStringLiteral(" (") + m_triggers[row] + QLatin1Char(')');
    }
    return designed;
}
