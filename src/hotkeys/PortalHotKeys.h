#pragma once

#include "HotKeyCaptions.h"
#include "HotKeyDispatcher.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <cstdint>

class QDBusMessage;

// The five hot keys through the desktop portal's GlobalShortcuts interface,
// where there is no X11 (a native Wayland window): one session, the five
// keys bound once under stable ids with the designed combinations as the
// preferred triggers. A press (Activated) goes to the same dispatcher, under
// the same one-at-a-time rule, as an X11 key's. What the user bound in the
// desktop's dialog is kept for the captions, and again when it changes.
class PortalHotKeys : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,
        // Looking for the portal, making the session, binding.
        Asking,
        // The desktop took the keys; triggers() says which are bound.
        Bound,
        // No portal, or one without GlobalShortcuts (no bus at all, too).
        NoPortal,
        // The user cancelled the desktop's dialog, or the desktop refused.
        Refused,
        // Anything else went wrong.
        Failed,
    };

    static constexpr const char *Service = "org.freedesktop.portal.Desktop";
    static constexpr const char *ObjectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *Interface = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr const char *RequestInterface = "org.freedesktop.portal.Request";
    // Where a program not started from a launcher's scope names itself
    // (xdg-desktop-portal 1.18 and later), so the desktop knows whose keys
    // these are.
    static constexpr const char *RegistryInterface = "org.freedesktop.host.portal.Registry";

    // A shortcut as the portal lists it: its id and a map of texts.
    using Shortcut = QPair<QString, QVariantMap>;
    using Shortcuts = QList<Shortcut>;

    explicit PortalHotKeys(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PortalHotKeys() override;

    // Asks the portal for a session and binds the keys; stateChanged follows
    // once it is clear whether there are keys.
    void start();
    State state() const { return m_state; }
    // Why there are no keys, in words for the user; empty otherwise.
    QString reason() const { return m_reason; }
    // What the desktop shows as each row's trigger; empty for a row that is
    // not bound.
    const HotKeyCaptions::Triggers &triggers() const { return m_triggers; }
    QString sessionHandle() const { return m_session; }
    HotKeyDispatcher &dispatcher() { return m_dispatcher; }
    // The portal has answered since the last command ended: a press it
    // sends from now on was made after that command.
    bool caughtUp() const { return m_pingsAnswered == m_pingsSent; }

    // A row's combination as the portal writes triggers ("CTRL+SHIFT+x").
    static QString preferredTrigger(int row);
    // The row a shortcut id stands for; -1 for none.
    static int rowOf(const QString &shortcutId);

signals:
    void stateChanged();
    void triggersChanged();

private slots:
    // Slots that take the whole message: Qt 6.4 fails to connect typed
    // slots to these signals.
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    enum class Step { None, Session, Bind };

    void registerApp();
    void askVersion();
    void createSession();
    void bind();
    // Calls a method that answers through a Request object's Response.
    void request(Step step, const QString &method, const QList<QVariant> &arguments, const QString &token);
    void watchRequest(const QString &path);
    void forgetRequest();
    void finish(State state, const QString &reason = QString());
    void takeShortcuts(const QVariant &shortcuts);
    bool isOurSession(const QVariant &handle) const;
    std::uint32_t sendMarker();

    QDBusConnection m_bus;
    State m_state = State::Idle;
    QString m_reason;
    Step m_step = Step::None;
    QString m_requestPath;
    QString m_session;
    HotKeyCaptions::Triggers m_triggers;
    HotKeyDispatcher m_dispatcher;
    int m_tokens = 0;
    // Round trips to the portal after each command: an Activated that comes
    // before the answer to the last one was sent while that command ran.
    std::uint32_t m_pingsSent = 0;
    std::uint32_t m_pingsAnswered = 0;
};
