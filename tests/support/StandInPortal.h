#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

// The desktop portal's GlobalShortcuts as a test needs it, on a bus
// connection of its own that holds org.freedesktop.portal.Desktop: it makes
// sessions, binds keys as a user would in the desktop's dialog, and presses
// them on the test's word.
class StandInPortal;

// The host registry beside the shortcuts, on the same object.
class StandInRegistry : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")

public:
    explicit StandInRegistry(StandInPortal *portal);

public slots:
    void Register(const QString &appId, const QVariantMap &options);

private:
    StandInPortal *m_portal;
};

class StandInPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    using Shortcut = QPair<QString, QVariantMap>;
    using Shortcuts = QList<Shortcut>;

    // offerShortcuts false: the portal runs, but has no GlobalShortcuts.
    StandInPortal(const QString &busAddress, const QString &connectionName, bool offerShortcuts = true);
    ~StandInPortal() override;
    bool isServing() const { return m_serving; }

    // How the next bind ends: 0 bound, 1 cancelled by the user, 2 refused.
    uint bindResponse = 0;
    // What the user binds, by id; an id not here gets its preferred
    // trigger, an empty text leaves the key unbound.
    QMap<QString, QString> userTriggers;
    // The 1.16 frontend sends the session handle as a string.
    bool sessionHandleAsString = true;

    // What the program asked for: the app ids it registered under, in order,
    // and where in its calls each came (the count of sessions made before).
    QStringList registered;
    QList<int> registeredBefore;
    QStringList sessions;
    int binds = 0;
    Shortcuts asked;

    // Presses the key of a shortcut id: Activated, then Deactivated, for the
    // given session (the last one made when empty).
    void press(const QString &shortcutId, const QString &session = QString());
    // The user binds other keys in the desktop's settings: ShortcutsChanged
    // with every bound key of the last session.
    void rebind(const QMap<QString, QString> &triggers);

    // How a desktop writes a trigger: "CTRL+SHIFT+x" becomes "Ctrl+Shift+X".
    static QString describe(const QString &trigger);
    // The shortcuts asked for, as the user binds them.
    static Shortcuts bound(const Shortcuts &asked, const QMap<QString, QString> &userTriggers);

    uint version() const { return 1; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const StandInPortal::Shortcuts &shortcuts,
                                  const QString &parentWindow, const QVariantMap &options);

private:
    QString requestPath(const QVariantMap &options) const;
    void respond(const QString &requestPath, uint response, const QVariantMap &results);

    QDBusConnection m_connection;
    QString m_name;
    bool m_serving = false;
    quint64 m_time = 0;
};

// The same as a backend of the desktop's real portal (xdg-desktop-portal):
// the frontend talks to it under the name it is started with and relays.
class StandInPortalBackend : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    using Shortcuts = StandInPortal::Shortcuts;

    StandInPortalBackend(const QString &busAddress, const QString &connectionName, const QString &busName);
    ~StandInPortalBackend() override;
    bool isServing() const { return m_serving; }

    QMap<QString, QString> userTriggers;
    QStringList sessions;
    Shortcuts asked;

    // Activated and Deactivated for the last session, as the desktop sends
    // them when the user presses the key.
    void press(const QString &shortcutId);

    uint version() const { return 1; }

public slots:
    uint CreateSession(const QDBusObjectPath &handle, const QDBusObjectPath &session, const QString &appId,
                       const QVariantMap &options, QVariantMap &results);
    uint BindShortcuts(const QDBusObjectPath &handle, const QDBusObjectPath &session,
                       const StandInPortal::Shortcuts &shortcuts, const QString &parentWindow,
                       const QVariantMap &options, QVariantMap &results);
    uint ListShortcuts(const QDBusObjectPath &handle, const QDBusObjectPath &session, QVariantMap &results);

private:
    QDBusConnection m_connection;
    QString m_name;
    QString m_busName;
    bool m_serving = false;
    quint64 m_time = 0;
};
