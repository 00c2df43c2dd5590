#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTest>

// A witness that everything posted to this thread's event loop so far has
// run: a marker posted now runs after all of it, since posted events run in
// the order posted. What a command or a bus call leaves for the loop (a
// QTimer::singleShot(0, ...), a queued signal, a bus call's delivery) is
// among it, so whatever that would have done is done once this returns true.
inline bool passPostedEvents(int timeoutMs = 5000)
{
    bool passed = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&passed] { passed = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&passed] { return passed; }, timeoutMs);
}
