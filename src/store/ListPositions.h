#pragma once

#include <QVector>
#include <optional>

// Where entries stand in a stored list: whole numbers, sorted, with room
// between them, so an entry joins, leaves or moves without touching the
// others. A list is renumbered only when two neighbours leave no room.
namespace ListPositions {

inline constexpr qint64 Gap = qint64(1) << 20;

// Positions for count entries between two neighbours, either of which may
// be missing (the start or the end of the list); none when there is no room.
std::optional<QVector<qint64>> between(std::optional<qint64> before, std::optional<qint64> after, int count);

// Positions for a whole list of count entries.
QVector<qint64> spread(int count);

}
