#pragma once

#include <QStringList>
#include <chrono>
#include <functional>

// Which of the stored entries are still there, asked off the window's thread
// and waited for no longer than the limit: a share that stops answering must
// not hold the window. An entry whose answer has not come by then is kept, as
// it may well be there; a file found gone is dropped.
QStringList keepPresent(const QStringList &entries, std::function<bool(const QString &)> isPresent,
                        std::chrono::milliseconds limit);
