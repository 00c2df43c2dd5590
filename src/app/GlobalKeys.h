#pragma once

#include "HotKeyCaptions.h"

#include <QObject>
#include <QString>
#include <memory>

class CommandGate;
class ErrorTrap;
class HotKeyDispatcher;
class MessageBoxes;
class Options;
class PortalHotKeys;
class QDBusConnection;
class XcbHotKeys;

// The global hot keys: X11 key grabs, or the desktop portal's shortcuts where
// there is no X11, each press given to the command gate as the key's
// command. Armed once, when the window's Timer1 first ticks after the window
// shows. Where no keys exist the user is told once.
class GlobalKeys : public QObject
{
    Q_OBJECT

public:
    GlobalKeys(CommandGate &gate, MessageBoxes &boxes, Options &options, QObject *parent = nullptr);
    ~GlobalKeys() override;

    // The bus the program serves on; without X11 the portal is asked there.
    void setSessionBus(const QDBusConnection &bus);
    // Grabs the keys, or asks the portal for them, at Timer1's steps.
    void arm(ErrorTrap &trap);

    // Null until armed, and on displays without X11.
    XcbHotKeys *xcbKeys() { return m_xcb.get(); }
    // Null until armed, and on X11.
    PortalHotKeys *portalKeys() { return m_portal.get(); }
    // The captions name the keys the desktop bound, where it binds them.
    const HotKeyCaptions &captions() const { return m_captions; }
    // Why there are no hot keys; empty while there may be some.
    QString missingReason() const { return m_missingReason; }

signals:
    // The captions or the reason changed.
    void changed();

private:
    void armPortal(ErrorTrap &trap);
    void dispatchFrom(HotKeyDispatcher &dispatcher);
    void portalChanged();
    void tellNoHotKeys(const QString &reason);

    CommandGate &m_gate;
    MessageBoxes &m_boxes;
    Options &m_options;
    QString m_busConnection;
    std::unique_ptr<XcbHotKeys> m_xcb;
    std::unique_ptr<PortalHotKeys> m_portal;
    HotKeyCaptions m_captions;
    QString m_missingReason;
};

// The command line that gives a command to the running copy ("tessaloop --next").
QString commandLineOf(Command command);
