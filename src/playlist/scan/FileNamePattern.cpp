#include "playlist/scan/FileNamePattern.h"

FileNamePattern::FileNamePattern(const QString &pattern)
    : m_folded(pattern.toCaseFolded())
    , m_everything(pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
{
}

bool FileNamePattern::matches(const QString &name) const
{
    if (m_everything)
        return true;
    const QString text = name.toCaseFolded();
    const QChar *p = m_folded.constData();
    const QChar *const pEnd = p + m_folded.size();
    const QChar *t = text.constData();
    const QChar *const tEnd = t + text.size();
    // Greedy match that falls back to the last "*" seen.
    const QChar *starP = nullptr;
    const QChar *starT = nullptr;
    while (t < tEnd) {
        if (p < pEnd && *p == QLatin1Char('*')) {
            starP = ++p;
            starT = t;
        } else if (p < pEnd && (*p == QLatin1Char('?') || *p == *t)) {
            ++p;
            ++t;
        } else if (starP) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pEnd && *p == QLatin1Char('*'))
        ++p;
    return p == pEnd;
}
