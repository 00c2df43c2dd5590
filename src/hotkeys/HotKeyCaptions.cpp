/*
 * Rewrites a designed caption's trailing "(Ctrl+Shift+<key>)" to the trigger the desktop bound for
 * that key's row, found by matching the key name case-insensitively against HotKeyTable. Until
 * setTriggers is called, captions are returned unchanged.
 */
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
    static const QRegularExpression key(QStringLiteral(" \\(Ctrl\\+Shift\\+([A-Za-z]+)\\)$"));
    const QRegularExpressionMatch match = key.match(designed);
    if (!match.hasMatch())
        return designed;
    // The caption advertises the row of its key (X, not V, for start/stop).
    const QString keyName = match.captured(1);
    for (std::size_t row = 0; row < HotKeyTable.size(); ++row) {
        if (keyName.compare(QLatin1String(HotKeyTable[row].keyName), Qt::CaseInsensitive) != 0)
            continue;
        const QString text = designed.left(match.capturedStart());
        // Example: "Next MP3 (Ctrl+Shift+B)" becomes "Next MP3" when that row is unbound.
        if (m_triggers[row].isEmpty())
            return text;
        return text + QStringLiteral(" (") + m_triggers[row] + QLatin1Char(')');
    }
    return designed;
}
