#include "scan/FileNamePattern.h"

FileNamePattern::FileNamePattern(const QString &pattern)
    : m_folded(pattern.toCaseFolded())
    , m_everything(pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
{
}

bool FileNamePattern::matches(const QString &name) const
{
    if (m_everything)
        return true;
    // Folding char by char saves a copy per name; surrogate pairs fold only
    // as a whole, so such names take the slow way.
    QString folded;
    bool perChar = true;
    for (const QChar c : name) {
        if (c.isSurrogate()) {
            perChar = false;
            folded = name.toCaseFolded();
            break;
        }
    }
    const QStringView text = perChar ? QStringView(name) : QStringView(folded);
    const auto fold = [perChar](QChar c) {
        if (!perChar)
            return c;
        if (c.unicode() < 128)
            return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c;
        return c.toCaseFolded();
    };
    const QChar *p = m_folded.constData();
    const QChar *const pEnd = p + m_folded.size();
    const QChar *t = text.data();
    const QChar *const tEnd = t + text.size();
    // Greedy match that falls back to the last "*" seen.
    const QChar *starP = nullptr;
    const QChar *starT = nullptr;
    while (t < tEnd) {
        if (p < pEnd && *p == QLatin1Char('*')) {
            starP = ++p;
            starT = t;
        } else if (p < pEnd && (*p == QLatin1Char('?') || *p == fold(*t))) {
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
