#include "CommandLinePaths.h"
#include "Form1.h"
#include "ProcessEnd.h"
#include "Program.h"
#include "ProgramArguments.h"
#include "ProgramFolder.h"
#include "QtMessageBoxes.h"
#include "RunningCopy.h"
#include "ShutdownSignals.h"
#include "SkimSession.h"
#include "SoundProbe.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "names/ApplicationId.h"
#include "names/ProductName.h"
#include "settings/SettingsStore.h"

#include <gst/gst.h>

#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QSessionManager>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

// QT_LOGGING_RULES="tessaloop.start.debug=true" tells where the program looks.
Q_LOGGING_CATEGORY(lcStart, "tessaloop.start", QtWarningMsg)

int main(int argc, char *argv[])
{
    // Reading and writing a large list passes through buffers of megabytes.
    // By default glibc raises its mmap threshold after freeing the first such
    // buffer, so later ones come from the heap and stay with the process when
    // freed; a fixed threshold hands each back to the system at once.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    // GStreamer takes its own options out of argv; Qt's are known to the
    // parser and left for Qt.
    if (ProgramArguments::hasGStreamerOptions(argc, argv))
        gst_init(&argc, &argv);
    // Everything the command line can ask without a window is answered
    // before there is a display connection: help, the version, a refusal,
    // and what goes to the copy that runs already.
    const ProgramArguments given = ProgramArguments::parse(ProgramArguments::fromArgv(argc, argv));
    if (given.action != ProgramArguments::Action::Run && given.action != ProgramArguments::Action::Command)
        return given.answer();
    if (const std::optional<int> handedOver = RunningCopy::handOver(given))
        return *handedOver;

    QApplication app(argc, argv);
    // Catch the signals first: one that comes during start-up still closes
    // through the shutdown once the loop runs.
    ShutdownSignals signalsToClose;
    QApplication::setApplicationName(QLatin1String(ProductName));
    // Lets the desktop match the window to its entry and icon (Wayland too).
    QGuiApplication::setDesktopFileName(QLatin1String(ApplicationId));
    QApplication::setQuitOnLastWindowClosed(false);

    SettingsStore settings;
    QtMessageBoxes boxes;
    SystemRandomSource random;

    SessionServices services;
    services.settings = &settings;
    services.boxes = &boxes;
    services.programFolder = ProgramFolder::resolve(QApplication::applicationDirPath());
    qCDebug(lcStart).noquote() << "program folder" << services.programFolder << "holds"
                               << ProgramFolder::companionsIn(services.programFolder).join(QLatin1Char(','));
    services.makePlayer = [] { return std::make_unique<clsMusic>(); };
    services.probeSound = &SoundProbe::firstSound;
    services.random = &random;
    services.openFolder = openInFileManager;
    services.endProcess = [] {
        std::fflush(nullptr);
        ProcessEnd::releaseConnections();
        ::_exit(0);
    };

    Program program(services);
    Form1 &form = program.window();
    boxes.setParentWindow(&form);

    // Closes that nobody watches: never a box, failures go to standard error.
    const auto fromOutside = [&form] { form.Form_QueryUnload(true); };
    // Each says why on standard error, so a close nobody saw can be traced.
    QObject::connect(&signalsToClose, &ShutdownSignals::received, &form, [fromOutside](int signalNumber) {
        std::fprintf(stderr, "tessaloop: closing on signal %d (%s)\n", signalNumber, ::strsignal(signalNumber));
        fromOutside();
    });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form,
        [fromOutside](QSessionManager &) {
            std::fputs("tessaloop: closing, the desktop session ends\n", stderr);
            fromOutside();
        },
        Qt::DirectConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, fromOutside);

    form.Form_Load();
    form.show();
    qCDebug(lcStart) << "hand cursor loaded" << form.hasHandCursor();
    // Without a session bus the program runs as ever, only not on the bus.
    const bool onBus = program.startBusServices(QDBusConnection::sessionBus());
    qCDebug(lcStart) << "media player interface served" << onBus;
    if (!given.paths.isEmpty())
        program.session().addCommandLinePaths(given.paths, CommandLinePaths::workingFolder());
    return app.exec();
}
