#pragma once

#include "BenchStats.h"

// The culling commands' own work, on real files in a folder of the bench's:
// the restore of a trashed file (the move back, its information file, the
// stack in the listening store) and an addition to a keep list of 1,000
// files, on disk when it returns.
namespace CullFigures {
Samples restore(const QString &folder, int runs);
Samples keep(const QString &folder, int runs, int alreadyKept = 1000);
}
