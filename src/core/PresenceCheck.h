#pragma once

#include <QList>
#include "texts/PathTable.h"
#include <chrono>
#include <functional>

// Which of the stored entries are gone, asked on a thread of its own and
// waited for no longer than the limit: a share that stops answering must not
// hold the lists. An entry whose answer has not come by then counts as there,
// as it may well be; a file found gone is dropped.
// Returns the positions (from 0, ascending) of the entries found gone.
QList<qsizetype> goneEntries(const PathTable &entries, std::function<bool(const QString &)> isPresent,
                             std::chrono::milliseconds limit);
