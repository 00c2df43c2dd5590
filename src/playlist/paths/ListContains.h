#pragma once

#include <QString>
#include <QStringList>

class PathListModel;

// True when at least one item's text equals the text exactly (case-sensitive).
bool ListContains(const PathListModel &list, const QString &text);
bool ListContains(const QStringList &items, const QString &text);
