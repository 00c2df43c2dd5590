#pragma once

#include "BenchStats.h"

#include <QString>

// What keeping the settings and the lists costs, with a list of `entries`
// files stored: times until the call returned with the change on disk.
namespace StoreFigures {

// One option saved and written, as a volume-slider step or a keystroke in
// the seconds box does; bytes: what the process wrote for it, the largest
// of the runs.
Samples optionStep(int entries, int runs, qint64 *bytes);

enum class Change { Append, Remove, Move };
// One entry appended, removed (from the middle), or moved one place by
// in-list dragging (two texts swapped, in one batch), on a mirrored list of
// `entries`.
Samples oneEntry(Change change, int entries, int runs);

// `entries` files appended at once to an empty mirrored file list.
Samples addAtOnce(int entries, int runs);

// Opening the database (its check included) and reading the file list.
Samples openAndRead(int entries, int runs);

// Names like those of a large collection.
QStringList collectionNames(int count, const QString &tag = QString());

}
