/*
 * Computes positions for new or moved entries: between() splits the room between two neighbours,
 * steps Gap away from the one that exists, or spreads from Gap when neither does.
 */
#include "ListPositions.h"

#include <limits>

namespace ListPositions {

std::optional<QVector<qint64>> between(std::optional<qint64> before, std::optional<qint64> after, int count)
{
    QVector<qint64> out;
    if (count <= 0)
        return out;
    out.reserve(count);
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    if (before && after) {
        // Wide enough that no difference of two positions overflows.
        const __int128 room = __int128(*after) - *before;
        // Room must exceed count so each step is at least 1; before 0, after 10 and count 3 give
        // step 2 and positions 2, 4, 6.
        if (room <= count)
            return std::nullopt;
        const __int128 step = room / (count + 1);
        for (int i = 1; i <= count; ++i)
            out.append(qint64(*before + step * i));
        return out;
    }
    if (before) {
        if (*before > Max - Gap * count)
            return std::nullopt;
        for (int i = 1; i <= count; ++i)
            out.append(*before + Gap * i);
        return out;
    }
    if (after) {
        // One Gap more is kept free below the first position.
        if (*after < Min + Gap * (count + 1))
            return std::nullopt;
        for (int i = count; i >= 1; --i)
            out.append(*after - Gap * i);
        return out;
    }
    return spread(count);
}

QVector<qint64> spread(int count)
{
    QVector<qint64> out;
    out.reserve(count);
    for (int i = 1; i <= count; ++i)
        out.append(Gap * i);
    return out;
}

}
