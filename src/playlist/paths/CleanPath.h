#pragma once

#include <QString>

// Collapses doubled separators, left to right, pair by pair: "a///b" gives
// "a//b". A leading run of separators becomes exactly one "/".
QString CleanPath(const QString &path);
