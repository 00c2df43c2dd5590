/*
 * Builds the program from its parts. Each session service left empty is filled with the program's
 * own, and then the core, the window and the global keys are made. The window arms the keys
 * through its trap and shows their captions and reason whenever they change. The bus services
 * start later, once, through startBusServices.
 */
#include "Program.h"

#include "Form1.h"
#include "GlobalKeys.h"
#include "Options.h"
#include "Transport.h"
#include "ListStore.h"
#include "ListeningStore.h"
#include "MprisService.h"
#include "Player.h"
#include "QtChoosers.h"
#include "RemoteService.h"
#include "SessionBusHost.h"
#include "SkimSession.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

void openInFileManager(const QString &folder)
{
    // A file URL goes to the desktop's handler as it is; nothing is parsed
    // by a shell. Whether it opened is not the program's concern.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

Program::Program(SessionServices services)
{
    // Stores and choosers made here belong to the program and are only lent to the session by
    // pointer.
    if (!services.lists) {
        m_lists = std::make_unique<ListStore>();
        services.lists = m_lists.get();
    }
    if (!services.listening) {
        m_listening = std::make_unique<ListeningStore>();
        services.listening = m_listening.get();
    }
    if (!services.choosers) {
        m_choosers = std::make_unique<QtChoosers>(nullptr);
        services.choosers = m_choosers.get();
    }
    // A dialog counts as open when Qt has an active modal widget or a modal window.
    if (!services.dialogOpen)
        services.dialogOpen = [] { return QApplication::activeModalWidget() || QGuiApplication::modalWindow(); };
    m_session = std::make_unique<SkimSession>(std::move(services));
    m_window = std::make_unique<Form1>(*m_session);
    // Only choosers the program made itself get the window as their parent.
    if (m_choosers)
        m_choosers->setParentWindow(m_window.get());
    m_keys = std::make_unique<GlobalKeys>(m_session->gate(), m_session->boxes(), m_session->options());
    m_window->setHotKeyArming([this](ErrorTrap &trap) { m_keys->arm(trap); });
    QObject::connect(m_keys.get(), &GlobalKeys::changed, m_window.get(),
                     [this] { m_window->showHotKeys(m_keys->captions(), m_keys->missingReason()); });
}

Program::~Program()
{
    // The window and the bus services hold references into the core; the
    // media-player service owns the host both use.
    delete m_remote;
    delete m_mpris;
    // The keys and the window go before the session they refer to, and the session goes before the
    // stores lent to it.
    m_keys.reset();
    m_window.reset();
    m_session.reset();
    m_listening.reset();
    m_lists.reset();
}

bool Program::startBusServices(const QDBusConnection &bus)
{
    // Once serving, a second call starts nothing and returns false.
    if (m_mpris)
        return false;
    auto *host = new SessionBusHost(*m_session, *m_window);
    auto *service = new MprisService(*host, nullptr);
    host->setParent(service);
    // Deleting the service on failure also deletes the host, its child.
    if (!service->start(bus)) {
        delete service;
        return false;
    }
    m_mpris = service;
    QObject::connect(&m_session->transport(), &Transport::stateChanged, service, &MprisService::refresh);
    QObject::connect(&m_session->options(), &Options::volumeLevelChanged, service, &MprisService::refresh);
    QObject::connect(&m_session->transport(), &Transport::sectionStarted, service, &MprisService::sectionStarted);
    QObject::connect(&m_session->transport(), &Transport::sectionCorrected, service, &MprisService::sectionCorrected);
    // Later starts hand their commands and paths to this copy.
    m_remote = new RemoteService(*host, nullptr);
    // A remote service that fails to start is dropped, yet the call still returns true.
    if (!m_remote->start(bus)) {
        delete m_remote;
        m_remote = nullptr;
    }
    // Reached only when the media-player service started; otherwise the keys keep an empty bus
    // name.
    m_keys->setSessionBus(bus);
    return true;
}
