/*
 * Two fake GlobalShortcuts portals, each on a private bus connection. StandInPortal plays the
 * frontend: CreateSession and BindShortcuts reply at once with a request path, then send that
 * request's Response from the event loop. A StandInRegistry adaptor on the same object records
 * Register calls. StandInPortalBackend plays the backend and answers through out-parameters. Both
 * keep what they were asked in public fields and build bound keys with the shared static bound().
 * On the test's word, both send Activated then Deactivated for the last session recorded.
 */
#include "support/StandInPortal.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

namespace {

// QtDBus finds a slot's parameter types by the names its declaration uses.
void registerTypes()
{
    // Each constructor registers these before it exports any object, so the lists of id and
    // option-map pairs can be marshalled.
    qDBusRegisterMetaType<StandInPortal::Shortcut>();
    qDBusRegisterMetaType<StandInPortal::Shortcuts>();
    qRegisterMetaType<StandInPortal::Shortcuts>("StandInPortal::Shortcuts");
}

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

QString senderElement(const QString &uniqueName)
{
    // A unique name ":1.42" becomes "1_42", the sender part of the request and session paths.
    return QString(uniqueName).remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

}

StandInPortal::StandInPortal(const QString &busAddress, const QString &connectionName, bool offerShortcuts)
    : m_connection(QDBusConnection::connectToBus(busAddress, connectionName))
    , m_name(connectionName)
{
    registerTypes();
    if (!m_connection.isConnected())
        return;
    // The adaptor is a child of the portal, so it appears only through ExportAdaptors once the
    // object is registered. With offerShortcuts false, nothing is registered at Path and only the
    // service name is held.
    new StandInRegistry(this);
    if (offerShortcuts
        && !m_connection.registerObject(Path, this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                            | QDBusConnection::ExportAdaptors))
        return;
    // m_serving stays false when the connection failed, the object could not be registered or the
    // name could not be taken.
    m_serving = m_connection.registerService(Service);
}

StandInRegistry::StandInRegistry(StandInPortal *portal)
    : QDBusAbstractAdaptor(portal)
    , m_portal(portal)
{
}

void StandInRegistry::Register(const QString &appId, const QVariantMap &)
{
    m_portal->registered << appId;
    // registeredBefore[i] is the session count when the i-th Register came, so 0 means it came
    // before any CreateSession.
    m_portal->registeredBefore << int(m_portal->sessions.size());
}

StandInPortal::~StandInPortal()
{
    m_connection.unregisterObject(Path);
    m_connection.unregisterService(Service);
    QDBusConnection::disconnectFromBus(m_name);
}

QString StandInPortal::describe(const QString &trigger)
{
    QStringList parts = trigger.split(QLatin1Char('+'));
    for (QString &part : parts) {
        // Only the exact upper-case modifier words are renamed and only single characters are
        // upper-cased. Other parts such as "F5" pass unchanged, and an empty trigger stays empty.
        if (part == QLatin1String("CTRL"))
            part = QStringLiteral("Ctrl");
        else if (part == QLatin1String("SHIFT"))
            part = QStringLiteral("Shift");
        else if (part == QLatin1String("ALT"))
            part = QStringLiteral("Alt");
        else if (part.size() == 1)
            part = part.toUpper();
    }
    return parts.join(QLatin1Char('+'));
}

QString StandInPortal::requestPath(const QVariantMap &options) const
{
    // For sender ":1.42" and handle_token "t1", this gives
    // /org/freedesktop/portal/desktop/request/1_42/t1.
    return Path + QStringLiteral("/request/") + senderElement(message().service()) + QLatin1Char('/')
        + options.value(QStringLiteral("handle_token")).toString();
}

void StandInPortal::respond(const QString &requestPath, uint response, const QVariantMap &results)
{
    // As the portal does: the call returns first, the answer follows.
    QTimer::singleShot(0, this, [this, requestPath, response, results] {
        // Response goes out on the request path, not on Path, and carries the code and the
        // results.
        QDBusMessage signal = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        m_connection.send(signal);
    });
}

QDBusObjectPath StandInPortal::CreateSession(const QVariantMap &options)
{
    const QString session = Path + QStringLiteral("/session/") + senderElement(message().service()) + QLatin1Char('/')
        + options.value(QStringLiteral("session_handle_token")).toString();
    sessions << session;
    QVariantMap results;
    // Whether session_handle goes in as a plain string or as an object path depends on
    // sessionHandleAsString.
    if (sessionHandleAsString)
        results.insert(QStringLiteral("session_handle"), session);
    else
        results.insert(QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath(session)));
    const QString request = requestPath(options);
    respond(request, 0, results);
    return QDBusObjectPath(request);
}

QDBusObjectPath StandInPortal::BindShortcuts(const QDBusObjectPath &session, const Shortcuts &shortcuts,
                                             const QString &, const QVariantMap &options)
{
    ++binds;
    // binds and asked are updated before the session check, so a refused bind is counted too.
    asked = shortcuts;
    const QString request = requestPath(options);
    // A session path this portal never made is refused with response 2 and no results.
    if (!sessions.contains(session.path())) {
        respond(request, 2, {});
        return QDBusObjectPath(request);
    }
    QVariantMap results;
    // Any bindResponse other than 0 answers without a shortcuts entry.
    if (bindResponse == 0)
        results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound(asked, userTriggers)));
    respond(request, bindResponse, results);
    return QDBusObjectPath(request);
}

StandInPortal::Shortcuts StandInPortal::bound(const Shortcuts &asked, const QMap<QString, QString> &userTriggers)
{
    Shortcuts out;
    for (const Shortcut &shortcut : asked) {
        // An id found in userTriggers takes that text even when it is empty, which leaves the key
        // unbound. Otherwise its preferred_trigger is described, so "CTRL+p" gives "Ctrl+P".
        const QString trigger = userTriggers.contains(shortcut.first)
            ? userTriggers.value(shortcut.first)
            : describe(shortcut.second.value(QStringLiteral("preferred_trigger")).toString());
        if (trigger.isEmpty())
            continue;
        QVariantMap texts;
        texts.insert(QStringLiteral("description"), shortcut.second.value(QStringLiteral("description")));
        texts.insert(QStringLiteral("trigger_description"), trigger);
        out.append({shortcut.first, texts});
    }
    return out;
}

void StandInPortal::press(const QString &shortcutId, const QString &session)
{
    // value(size - 1) gives the last session made, or an empty string when there is none.
    const QString handle = session.isEmpty() ? sessions.value(sessions.size() - 1) : session;
    for (const char *member : {"Activated", "Deactivated"}) {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, QLatin1String(member));
        // m_time grows with each signal, so Deactivated comes one step after its Activated and
        // each press after the one before.
        signal << QVariant::fromValue(QDBusObjectPath(handle)) << shortcutId << QVariant::fromValue(++m_time)
               << QVariantMap();
        m_connection.send(signal);
    }
}

void StandInPortal::rebind(const QMap<QString, QString> &triggers)
{
    // New triggers replace any earlier text for the same ids and stay for later binds. Ids not
    // given keep their earlier triggers.
    for (auto it = triggers.begin(); it != triggers.end(); ++it)
        userTriggers.insert(it.key(), it.value());
    QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, QStringLiteral("ShortcutsChanged"));
    // Sent for the last session, with the full bound list of everything asked, not only the ids
    // that changed.
    signal << QVariant::fromValue(QDBusObjectPath(sessions.value(sessions.size() - 1)))
           << QVariant::fromValue(bound(asked, userTriggers));
    m_connection.send(signal);
}

StandInPortalBackend::StandInPortalBackend(const QString &busAddress, const QString &connectionName,
                                           const QString &busName)
    : m_connection(QDBusConnection::connectToBus(busAddress, connectionName))
    , m_name(connectionName)
    , m_busName(busName)
{
    registerTypes();
    // The steps run in order and stop at the first failure, leaving the later ones untried.
    m_serving = m_connection.isConnected()
        && m_connection.registerObject(Path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        && m_connection.registerService(m_busName);
}

StandInPortalBackend::~StandInPortalBackend()
{
    m_connection.unregisterObject(Path);
    m_connection.unregisterService(m_busName);
    QDBusConnection::disconnectFromBus(m_name);
}

uint StandInPortalBackend::CreateSession(const QDBusObjectPath &, const QDBusObjectPath &session, const QString &,
                                         const QVariantMap &, QVariantMap &)
{
    sessions << session.path();
    return 0;
}

uint StandInPortalBackend::BindShortcuts(const QDBusObjectPath &, const QDBusObjectPath &, const Shortcuts &shortcuts,
                                         const QString &, const QVariantMap &, QVariantMap &results)
{
    asked = shortcuts;
    // There is no response code to script here: every bind succeeds, and the shortcuts go back in
    // the results out-parameter.
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(StandInPortal::bound(asked, userTriggers)));
    return 0;
}

uint StandInPortalBackend::ListShortcuts(const QDBusObjectPath &, const QDBusObjectPath &, QVariantMap &results)
{
    // Rebuilds the list from the last shortcuts asked, with the current userTriggers.
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(StandInPortal::bound(asked, userTriggers)));
    return 0;
}

void StandInPortalBackend::press(const QString &shortcutId)
{
    const QString handle = sessions.value(sessions.size() - 1);
    for (const char *member : {"Activated", "Deactivated"}) {
        // Same timing as StandInPortal::press, but sent on the backend interface.
        QDBusMessage signal =
            QDBusMessage::createSignal(Path, QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"),
                                       QLatin1String(member));
        signal << QVariant::fromValue(QDBusObjectPath(handle)) << shortcutId << QVariant::fromValue(++m_time)
               << QVariantMap();
        m_connection.send(signal);
    }
}
