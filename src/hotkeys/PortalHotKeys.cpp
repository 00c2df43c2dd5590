/*
 * Sets up the hot keys through the desktop portal's GlobalShortcuts interface as a chain of
 * asynchronous D-Bus steps: register the app, read the interface version, create a session, then
 * bind the table's shortcuts. Each of the two portal requests answers on a Request object's
 * Response signal, which is watched before the call goes out; m_step records which answer is
 * awaited. Every outcome ends in finish(), which sets the state and reason and emits stateChanged.
 * Once bound, Activated presses go to the dispatcher together with a count of answered Peer.Ping
 * round trips, which the dispatcher gets as markers from sendMarker.
 */
#include "PortalHotKeys.h"

#include "names/ApplicationId.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

constexpr const char *PropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char *TokenPrefix = "tessaloop";

// Response codes of a portal request.
constexpr uint Success = 0;
constexpr uint Cancelled = 1;

QString pathOf(const QVariant &handle)
{
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    // The 1.16 frontend sends the session handle as a string.
    return handle.toString();
}

}

// The shortcut pair and list types are registered so they can be sent in BindShortcuts and read
// back with qdbus_cast.
PortalHotKeys::PortalHotKeys(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
    m_dispatcher.setMarker([this] { return sendMarker(); });
}

// The signal subscriptions and the session Close exist only once a session handle was stored, so
// without one only a pending Response subscription is dropped.
PortalHotKeys::~PortalHotKeys()
{
    forgetRequest();
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                     QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                     QStringLiteral("ShortcutsChanged"), this, SLOT(onShortcutsChanged(QDBusMessage)));
    // The portal would drop the session with the connection anyway; a
    // window made again in the same process (tests) ends its own.
    m_bus.call(QDBusMessage::createMethodCall(QLatin1String(Service), m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
}

QString PortalHotKeys::preferredTrigger(int row)
{
    return QStringLiteral("CTRL+SHIFT+") + QLatin1String(HotKeyTable.at(row).keyName);
}

// Linear search over the table; the first row whose id matches wins, and an unknown id gives -1.
int PortalHotKeys::rowOf(const QString &shortcutId)
{
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row) {
        if (shortcutId == QLatin1String(HotKeyTable[row].shortcutId))
            return row;
    }
    return -1;
}

// Runs only from Idle, so a second call, or a call after any outcome, does nothing.
void PortalHotKeys::start()
{
    if (m_state != State::Idle)
        return;
    if (!m_bus.isConnected()) {
        finish(State::NoPortal, QStringLiteral("there is no session bus to reach the desktop portal"));
        return;
    }
    m_state = State::Asking;
    registerApp();
}

void PortalHotKeys::registerApp()
{
    // Before any other call to the portal; an older portal has no registry,
    // and then the portal finds the app id as it can.
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(ObjectPath),
                                                       QLatin1String(RegistryInterface), QStringLiteral("Register"));
    call << QLatin1String(ApplicationId) << QVariantMap();
    // The reply is never checked, so a failed Register (an older portal) still leads to
    // askVersion.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        askVersion();
    });
}

void PortalHotKeys::askVersion()
{
    // A portal without a backend for GlobalShortcuts does not offer the
    // interface, and reading its version fails.
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(ObjectPath),
                                                      QLatin1String(PropertiesInterface), QStringLiteral("Get"));
    get << QLatin1String(Interface) << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) {
            finish(State::NoPortal,
                   QStringLiteral("the desktop offers no global shortcuts portal (%1)").arg(w->error().name()));
            return;
        }
        createSession();
    });
}

void PortalHotKeys::createSession()
{
    // The counter makes each request's token new within the process, for example the prefix
    // followed by 1 for the session and 2 for the bind; the same token names both the request and
    // the session.
    const QString token = QLatin1String(TokenPrefix) + QString::number(++m_tokens);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), token);
    request(Step::Session, QStringLiteral("CreateSession"), {options}, token);
}

void PortalHotKeys::bind()
{
    Shortcuts shortcuts;
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row) {
        QVariantMap texts;
        texts.insert(QStringLiteral("description"), QLatin1String(HotKeyTable[row].description));
        texts.insert(QStringLiteral("preferred_trigger"), preferredTrigger(row));
        shortcuts.append({QLatin1String(HotKeyTable[row].shortcutId), texts});
    }
    const QString token = QLatin1String(TokenPrefix) + QString::number(++m_tokens);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // No parent window: Qt 6.4 has no way to name a Wayland window to the portal.
    request(Step::Bind, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(), options},
            token);
}

// Only one request is watched at a time; m_step marks which answer onResponse should treat as
// current.
void PortalHotKeys::request(Step step, const QString &method, const QList<QVariant> &arguments, const QString &token)
{
    m_step = step;
    // The answer may come before the call returns: listen on the path the
    // portal will use before asking.
    QString sender = m_bus.baseService();
    // A unique name such as ":1.42" becomes "1_42", so the predicted path ends in /request/1_42/
    // and the token.
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    watchRequest(QStringLiteral("%1/request/%2/%3").arg(QLatin1String(ObjectPath), sender, token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface), method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, step, method](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // If Response already came, onResponse set m_step to None, so this late call reply is
        // ignored.
        if (m_step != step)
            return;
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            forgetRequest();
            finish(State::Failed, QStringLiteral("the desktop portal refused %1 (%2)").arg(method, reply.error().message()));
            return;
        }
        // Portals older than the request path rule name another one.
        if (reply.value().path() != m_requestPath)
            watchRequest(reply.value().path());
    });
}

// Any earlier subscription is dropped first, so at most one Response path is ever listened to.
void PortalHotKeys::watchRequest(const QString &path)
{
    forgetRequest();
    m_requestPath = path;
    m_bus.connect(QLatin1String(Service), m_requestPath, QLatin1String(RequestInterface), QStringLiteral("Response"),
                  this, SLOT(onResponse(QDBusMessage)));
}

void PortalHotKeys::forgetRequest()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(QLatin1String(Service), m_requestPath, QLatin1String(RequestInterface), QStringLiteral("Response"),
                     this, SLOT(onResponse(QDBusMessage)));
    m_requestPath.clear();
}

void PortalHotKeys::onResponse(const QDBusMessage &message)
{
    // A Response for a path no longer watched, or without both the code and the results, is
    // ignored.
    if (message.path() != m_requestPath || message.arguments().size() < 2)
        return;
    const Step step = m_step;
    // m_step is cleared before handling, so the call reply for this same request, if it comes
    // later, is ignored by its step check.
    m_step = Step::None;
    forgetRequest();
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));

    if (step == Step::Session) {
        if (response != Success) {
            finish(State::Failed, QStringLiteral("the desktop portal made no session for the keys"));
            return;
        }
        m_session = pathOf(results.value(QStringLiteral("session_handle")));
        if (m_session.isEmpty()) {
            finish(State::Failed, QStringLiteral("the desktop portal named no session for the keys"));
            return;
        }
        // Presses and trigger changes are listened to only after a session exists; isOurSession
        // filters them to it.
        m_bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                      QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
        m_bus.connect(QLatin1String(Service), QLatin1String(ObjectPath), QLatin1String(Interface),
                      QStringLiteral("ShortcutsChanged"), this, SLOT(onShortcutsChanged(QDBusMessage)));
        bind();
        return;
    }
    if (step != Step::Bind)
        return;
    // Cancelled and any other non-zero code both end in Refused, with different reasons for the
    // user.
    if (response == Cancelled) {
        finish(State::Refused, QStringLiteral("the keys were not bound: the desktop's dialog was cancelled"));
        return;
    }
    if (response != Success) {
        finish(State::Refused, QStringLiteral("the desktop refused to bind the keys"));
        return;
    }
    // Bound is reached only after the triggers are stored, so a stateChanged listener already sees
    // them.
    takeShortcuts(results.value(QStringLiteral("shortcuts")));
    finish(State::Bound);
}

// With the default empty reason, Bound clears any earlier reason.
void PortalHotKeys::finish(State state, const QString &reason)
{
    m_state = state;
    m_reason = reason;
    emit stateChanged();
}

void PortalHotKeys::takeShortcuts(const QVariant &shortcuts)
{
    // A fresh Triggers is filled each time, so a row that the list no longer names keeps nothing
    // from m_triggers; ids not in the table are skipped.
    HotKeyCaptions::Triggers triggers;
    for (const Shortcut &shortcut : qdbus_cast<Shortcuts>(shortcuts)) {
        const int row = rowOf(shortcut.first);
        if (row >= 0)
            triggers[row] = shortcut.second.value(QStringLiteral("trigger_description")).toString();
    }
    // triggersChanged is emitted only when some row's text actually differs.
    if (triggers == m_triggers)
        return;
    m_triggers = triggers;
    emit triggersChanged();
}

bool PortalHotKeys::isOurSession(const QVariant &handle) const
{
    // Before a session exists nothing matches, not even an empty handle.
    return !m_session.isEmpty() && pathOf(handle) == m_session;
}

void PortalHotKeys::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // Keys the user did not let us bind do nothing, whatever comes.
    if (m_state != State::Bound || arguments.size() < 2 || !isOurSession(arguments.at(0)))
        return;
    const int row = rowOf(arguments.at(1).toString());
    if (row >= 0)
        m_dispatcher.rowPressed(row, m_pingsAnswered);
}

void PortalHotKeys::onShortcutsChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // Unlike Activated, a trigger change is taken in any state once a session exists.
    if (arguments.size() < 2 || !isOurSession(arguments.at(0)))
        return;
    takeShortcuts(arguments.at(1));
}

std::uint32_t PortalHotKeys::sendMarker()
{
    ++m_pingsSent;
    // With no bus no ping can be answered, so the marker counts as answered at once and caughtUp()
    // stays true.
    if (!m_bus.isConnected()) {
        m_pingsAnswered = m_pingsSent;
        return m_pingsSent;
    }
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QLatin1String(Service), QLatin1String(ObjectPath), QStringLiteral("org.freedesktop.DBus.Peer"),
        QStringLiteral("Ping"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ping), this);
    // Answers come in the order asked; an error is an answer too.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Counts answers rather than matching them: with sent 3 and answered 2, the third ping is
        // still out and caughtUp() is false.
        ++m_pingsAnswered;
    });
    return m_pingsSent;
}
