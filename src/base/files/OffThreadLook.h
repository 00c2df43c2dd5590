#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

// How long a file may keep a look waiting before it counts as not there.
inline constexpr int FileLookBoundMs = 5000;

// A look at the file system that may hang (a share that stopped answering)
// is made off the window's thread. The answer comes back on the context's
// thread; after boundMs without one it comes back empty, and a look that
// finishes later is thrown away. A hung look keeps only its own thread.
template<class Result>
void lookOffThread(QObject *context, int boundMs, std::function<Result()> look,
                   std::function<void(std::optional<Result>)> answer)
{
    struct Pending
    {
        std::function<void(std::optional<Result>)> answer;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(answer)});
    const QPointer<QObject> guard(context);
    const auto give = [pending](std::optional<Result> result) {
        if (pending->done)
            return;
        pending->done = true;
        pending->answer(std::move(result));
    };
    QTimer::singleShot(boundMs, context, [give] { give(std::nullopt); });
    // The answer goes by the application object, which outlives any context.
    std::thread([guard, give, look = std::move(look)] {
        Result result = look();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, give, result] {
                    if (guard)
                        give(result);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}
