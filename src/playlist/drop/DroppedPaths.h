#pragma once

#include <QStringList>

class QMimeData;

// What a drag brings: the local files and folders of its text/uri-list
// (file:// URLs), in the order given. Other URLs are left out.
QStringList DroppedPaths(const QMimeData *data);

// Whether a drag may drop on the lists: only data with at least one local
// file is taken.
bool OffersFiles(const QMimeData *data);
