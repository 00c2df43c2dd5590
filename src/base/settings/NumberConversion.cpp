/*
 * Turns text into doubles and rounded whole numbers with one shared pattern: an optional sign,
 * digits with an optional point or a point and digits, and an optional exponent. The strict form
 * throws on leftover text or a non-finite result. The lenient form takes the leading number or
 * falls back to 0.
 */
#include "settings/NumberConversion.h"

#include "trap/TrapError.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace NumberConversion {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

const QRegularExpression &numberPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    return re;
}

}

double strictNumber(const QString &text)
{
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = numberPattern().match(t);
    // The pattern is anchored only at the start, so "12x" matches just "12", fails the length test
    // and is a type mismatch.
    if (t.isEmpty() || !m.hasMatch() || m.capturedLength() != t.size())
        throw TrapError(TrapErrors::TypeMismatch);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw TrapError(TrapErrors::Overflow);
    return v;
}

double lenientNumber(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    // Blanks are removed everywhere, not only around the number, so "1 2" reads as 12.
    for (QChar c : text)
        if (!isBlank(c))
            compact.append(c);
    const QRegularExpressionMatch m = numberPattern().match(compact);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = m.captured(0).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
}

std::int16_t toInt16(const QString &text)
{
    const double r = roundHalfEven(strictNumber(text));
    // Rounding comes first: 2.5 gives 2, 3.5 gives 4, and 32767.5 rounds to 32768, which
    // overflows.
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        throw TrapError(TrapErrors::Overflow);
    return static_cast<std::int16_t>(r);
}

std::int32_t toInt32(double value)
{
    const double r = roundHalfEven(value);
    // isfinite also rejects NaN, which both comparisons would let through.
    if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min()
        || r > std::numeric_limits<std::int32_t>::max())
        throw TrapError(TrapErrors::Overflow);
    return static_cast<std::int32_t>(r);
}

}
