#pragma once

#include <QString>

// Renames a file the program cannot use to "<path>.unreadable-<time>" beside
// it, so the user keeps it byte for byte and the program can start afresh.
// Returns where it went, or empty when it could not be moved.
QString keepAside(const QString &path);

// The same name for a companion file that must stay beside the one kept
// (a database's "-wal" beside the database): "<kept><suffix>".
QString keepAsideWith(const QString &kept, const QString &companion, const QString &suffix);
