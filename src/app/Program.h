#pragma once

#include "SessionServices.h"

#include <QStringList>
#include <memory>

class Form1;
class GlobalKeys;
class ListStore;
class ListeningStore;
class MprisService;
class RemoteService;
class QDBusConnection;
class QtChoosers;
class SkimSession;

// The program put together: the core, the window over it, the hot keys and
// the bus services beside it, each way in wired to the core's command gate.
// The executable and the tests build it here alike.
class Program
{
public:
    // Services left empty get the program's own: the list store in the
    // user's data folder, Qt's choosers over the window, and "a dialog is
    // open" read from Qt.
    explicit Program(SessionServices services);
    ~Program();

    SkimSession &session() { return *m_session; }
    Form1 &window() { return *m_window; }
    GlobalKeys &globalKeys() { return *m_keys; }

    // Serves the media-player interface and the commands to the running
    // copy on the bus, where the window also asks for the hot keys when there
    // is no X11; false without a bus.
    bool startBusServices(const QDBusConnection &bus);
    MprisService *mpris() { return m_mpris; }

private:
    std::unique_ptr<QtChoosers> m_choosers;
    std::unique_ptr<ListStore> m_lists;
    std::unique_ptr<ListeningStore> m_listening;
    std::unique_ptr<SkimSession> m_session;
    std::unique_ptr<Form1> m_window;
    std::unique_ptr<GlobalKeys> m_keys;
    MprisService *m_mpris = nullptr;
    RemoteService *m_remote = nullptr;
};
