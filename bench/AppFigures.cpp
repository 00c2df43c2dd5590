#include "AppFigures.h"

#include "settings/ListFormats.h"
#include "settings/SettingsKeys.h"
#include "ListStore.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

// Context switches of every thread of the process: each is a wake-up that
// ended in sleeping again, or a preemption.
qint64 switches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

// Waits for the first top-level window mapped on the display; false after
// the time limit.
bool waitForMap(xcb_connection_t *c, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    const int fd = xcb_get_file_descriptor(c);
    while (t.elapsed() < timeoutMs) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY
                && !reinterpret_cast<xcb_map_notify_event_t *>(e)->override_redirect;
            free(e);
            if (mapped)
                return true;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    return false;
}

}

namespace AppFigures {

bool haveDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

Run start(const QString &program, const QStringList &files, const QString &homePath, const QString &listening)
{
    Run run;
    QDir home(homePath);
    home.removeRecursively();
    const QString config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    {
        // As a run of this version leaves them: both lists in the list store.
        ListStore lists(home.filePath(QStringLiteral("data/tessaloop/lists.sqlite")));
        if (!lists.open() || !lists.writeAll(ListStore::Which::Files, files)
            || !lists.writeAll(ListStore::Which::Folders, {}))
            return run;
    }
    if (!listening.isEmpty()
        && !QFile::copy(listening, home.filePath(QStringLiteral("data/tessaloop/listening.sqlite"))))
        return run;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return run;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // The cache the benchmark keeps (bench_table points it into its data), as
    // a user's machine keeps one. GStreamer would keep its plugin registry
    // there; the program reads it only at the first file it loads.
    env.insert(QStringLiteral("XDG_CACHE_HOME"),
               qEnvironmentVariable("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))));
    env.insert(QStringLiteral("TESSALOOP_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    app.setProcessEnvironment(env);
    app.setProgram(program);
    QElapsedTimer t;
    t.start();
    app.start();
    if (app.waitForStarted(10000) && waitForMap(c, 20000)) {
        run.mappedMs = t.nsecsElapsed() / 1e6;
        // Start-up's rebuild and first paints settle; then nothing should run.
        QThread::msleep(2000);
        run.peakMiB = peakMiB(app.processId());
        const qint64 before = switches(app.processId());
        QThread::msleep(3000);
        run.wakeupsPerSecond = double(switches(app.processId()) - before) / 3.0;
        run.ok = true;
    }
    xcb_disconnect(c);
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(20000))
        app.kill();
    return run;
}

}
