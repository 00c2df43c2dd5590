#pragma once

#include "playfiles/PlayListReader.h"

#include <QList>
#include <QString>

// The one message that tells what the play lists of one command did not
// add: per list, the entries skipped, counted and named (the first few of
// each kind), or why the list was not read. Empty when everything was added.
QString PlayListReport(const QList<PlayListRead> &reads);
