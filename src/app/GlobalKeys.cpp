#include "GlobalKeys.h"

#include "CommandGate.h"
#include "Options.h"
#include "PortalHotKeys.h"
#include "XcbHotKeys.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <QDBusConnection>
#include <QTimer>

QString commandLineOf(Command command)
{
    return QStringLiteral("tessaloop --") + QLatin1String(commandRow(command).option);
}

GlobalKeys::GlobalKeys(CommandGate &gate, MessageBoxes &boxes, Options &options, QObject *parent)
    : QObject(parent)
    , m_gate(gate)
    , m_boxes(boxes)
    , m_options(options)
{
    // Presses made while any command ran are late.
    connect(&m_gate, &CommandGate::commandFinished, this, [this] {
        if (m_xcb)
            m_xcb->dispatcher().commandFinished();
        if (m_portal)
            m_portal->dispatcher().commandFinished();
    });
}

GlobalKeys::~GlobalKeys() = default;

void GlobalKeys::setSessionBus(const QDBusConnection &bus)
{
    m_busConnection = bus.name();
}

void GlobalKeys::arm(ErrorTrap &trap)
{
    trap.step(100, [&] {
        m_xcb = XcbHotKeys::forThisApplication();
        if (m_xcb)
            m_xcb->askForIdentifiers();
    });
    if (!m_xcb) {
        armPortal(trap);
        return;
    }
    // The five transport keys at their steps; the culling keys after them.
    const auto line = [](int row, int first, int afterFive) { return row < 5 ? first + 2 * row : afterFive + 2 * (row - 5); };
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row)
        trap.step(line(row, 102, 128), [&] { m_xcb->identifier(row); });
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row)
        trap.step(line(row, 112, 132), [&] { m_xcb->registerHotKey(row); });
    trap.step(126, [&] {
        dispatchFrom(m_xcb->dispatcher());
        m_xcb->startDispatching();
    });
}

// Without X11 the desktop portal binds the keys, all in one request (the
// registration steps), on the bus the program serves on.
void GlobalKeys::armPortal(ErrorTrap &trap)
{
    trap.step(112, [&] {
        const QDBusConnection bus =
            m_busConnection.isEmpty() ? QDBusConnection(QString()) : QDBusConnection(m_busConnection);
        m_portal = std::make_unique<PortalHotKeys>(bus, this);
        dispatchFrom(m_portal->dispatcher());
        connect(m_portal.get(), &PortalHotKeys::stateChanged, this, &GlobalKeys::portalChanged);
        connect(m_portal.get(), &PortalHotKeys::triggersChanged, this, &GlobalKeys::portalChanged);
        m_portal->start();
    });
}

void GlobalKeys::dispatchFrom(HotKeyDispatcher &dispatcher)
{
    dispatcher.setRunner([this](int row) {
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("ProcessMessages"));
        trap.step(108 + 4 * row, [&] { m_gate.give(HotKeyTable.at(row).command); });
    });
    dispatcher.setBusyTest([this] { return !m_gate.accepts(); });
}

void GlobalKeys::portalChanged()
{
    switch (m_portal->state()) {
    case PortalHotKeys::State::Asking:
        return;
    case PortalHotKeys::State::Bound:
        m_captions.setTriggers(m_portal->triggers());
        m_missingReason.clear();
        emit changed();
        return;
    default:
        m_captions.clear();
        tellNoHotKeys(m_portal->reason());
        return;
    }
}

// The buttons' tips say it whenever one is looked at; the box says it once
// for this settings store, not at every start.
void GlobalKeys::tellNoHotKeys(const QString &reason)
{
    m_missingReason = reason;
    emit changed();
    if (m_options.noHotKeysTold())
        return;
    m_options.setNoHotKeysTold();
    QStringList lines{QStringLiteral("The hot keys do not work in this session: %1.").arg(reason), QString(),
                      QStringLiteral("The buttons work as ever. To give the commands from anywhere, bind keys in the "
                                     "desktop's keyboard settings to these commands:")};
    for (Command command : {Command::StartStop, Command::PauseResume, Command::Previous, Command::Next,
                            Command::Trash, Command::Keep})
        lines << commandLineOf(command);
    lines << QString() << QStringLiteral("This message is shown once; the buttons' tips repeat it.");
    // From the event loop, not from inside the bus call that brought the news;
    // beside the window, so a key bound in the desktop works meanwhile.
    QTimer::singleShot(0, this, [this, text = lines.join(QLatin1Char('\n'))] { m_boxes.notice(text); });
}
