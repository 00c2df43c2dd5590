#include "Form1.h"

#include "HotKeyCaptions.h"
#include "HotKeyTable.h"
#include "PortalHotKeys.h"
#include "ProgramArguments.h"
#include "SkimSession.h"
#include "TransportCommands.h"
#include "XcbHotKeys.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <QDBusConnection>
#include <QPushButton>

namespace {

ProgramArguments::Command remoteCommandOf(HotKeyCommand command)
{
    switch (command) {
    case HotKeyCommand::Next:
        return ProgramArguments::Command::Next;
    case HotKeyCommand::StartStop:
        return ProgramArguments::Command::StartStop;
    case HotKeyCommand::PauseResume:
        return ProgramArguments::Command::PauseResume;
    case HotKeyCommand::Previous:
        return ProgramArguments::Command::Previous;
    }
    return ProgramArguments::Command::None;
}

QString commandLine(HotKeyCommand command)
{
    return QStringLiteral("tessaloop --") + ProgramArguments::optionName(remoteCommandOf(command));
}

}

void Form1::armHotKeysAfterShow()
{
    // A tick that came before the window was shown armed nothing.
    if (m_loaded && !m_hotKeysArmed && !m_Timer1.isActive())
        m_Timer1.start();
}

HotKeyDispatcher *Form1::hotKeyDispatcher()
{
    if (m_hotKeys)
        return &m_hotKeys->dispatcher();
    if (m_portalKeys)
        return &m_portalKeys->dispatcher();
    return nullptr;
}

void Form1::setSessionBus(const QDBusConnection &bus)
{
    m_busConnection = bus.name();
}

void Form1::Timer1_Timer()
{
    if (m_hotKeysArmed || !isVisible())
        return;
    m_hotKeysArmed = true;
    // Armed once; an idle program then has no timer left to wake it.
    m_Timer1.stop();

    ErrorTrap trap(m_session.boxes(), QStringLiteral("Form1"), QStringLiteral("Timer1_Timer"));
    trap.step(100, [&] {
        m_hotKeys = XcbHotKeys::forThisApplication();
        if (m_hotKeys)
            m_hotKeys->askForIdentifiers();
    });
    if (!m_hotKeys) {
        armPortalHotKeys(trap);
        return;
    }
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row)
        trap.step(102 + 2 * row, [&] { m_hotKeys->identifier(row); });
    for (int row = 0; row < static_cast<int>(HotKeyTable.size()); ++row)
        trap.step(112 + 2 * row, [&] { m_hotKeys->registerHotKey(row); });
    // 122: Qt keeps every window's drawing in its backing store already.
    trap.step(124, [&] {
        if (!isVisible())
            show();
    });
    trap.step(126, [&] {
        dispatchHotKeys(m_hotKeys->dispatcher());
        m_hotKeys->startDispatching();
    });
}

// Without X11 the desktop portal binds the keys, all five in one request
// (the registration steps), on the bus the program serves on.
void Form1::armPortalHotKeys(ErrorTrap &trap)
{
    trap.step(112, [&] {
        const QDBusConnection bus =
            m_busConnection.isEmpty() ? QDBusConnection(QString()) : QDBusConnection(m_busConnection);
        m_portalKeys = std::make_unique<PortalHotKeys>(bus, this);
        dispatchHotKeys(m_portalKeys->dispatcher());
        connect(m_portalKeys.get(), &PortalHotKeys::stateChanged, this, &Form1::portalHotKeysChanged);
        connect(m_portalKeys.get(), &PortalHotKeys::triggersChanged, this, &Form1::portalHotKeysChanged);
        m_portalKeys->start();
    });
}

void Form1::dispatchHotKeys(HotKeyDispatcher &dispatcher)
{
    dispatcher.setRunner([this](int row) { m_session.runHotKey(row); });
    dispatcher.setBusyTest([this] { return !m_session.acceptsCommands(); });
    // Presses made while any command ran are late.
    connect(&m_session, &SkimSession::commandFinished, this, [this] {
        if (HotKeyDispatcher *keys = hotKeyDispatcher())
            keys->commandFinished();
    });
}

void Form1::portalHotKeysChanged()
{
    if (m_portalKeys->state() == PortalHotKeys::State::Bound) {
        m_keyCaptions->setTriggers(m_portalKeys->triggers());
        showKeyCaptions();
        return;
    }
    if (m_portalKeys->state() == PortalHotKeys::State::Asking)
        return;
    m_keyCaptions->clear();
    showKeyCaptions();
    tellNoHotKeys(m_portalKeys->reason());
}

void Form1::showKeyCaptions()
{
    showState(m_session.state());
    PushButton6->setText(keyCaption(QLatin1String(TransportCommands::PreviousCaption)));
    PushButton7->setText(keyCaption(QLatin1String(TransportCommands::NextCaption)));
}

QString Form1::keyCaption(const QString &designed) const
{
    return m_keyCaptions->caption(designed);
}

// The buttons' tips say it whenever one is looked at; the box says it once
// for this settings store, not at every start.
void Form1::tellNoHotKeys(const QString &reason)
{
    const QString why = QStringLiteral("The hot keys do not work in this session: %1.").arg(reason);
    const auto tip = [&](QPushButton *button, HotKeyCommand command) {
        button->setToolTip(why
                           + QStringLiteral("\nBind a key to this command in the desktop's keyboard settings "
                                            "instead:\n")
                           + commandLine(command));
    };
    tip(PushButton1, HotKeyCommand::StartStop);
    tip(PushButton4, HotKeyCommand::PauseResume);
    tip(PushButton6, HotKeyCommand::Previous);
    tip(PushButton7, HotKeyCommand::Next);

    SettingsStore &settings = m_session.settings();
    const QString told = QLatin1String(SettingsKeys::NoHotKeysTold);
    if (settings.get(told) == QLatin1String("1"))
        return;
    settings.save(told, QStringLiteral("1"));
    QStringList lines{why, QString(),
                      QStringLiteral("The buttons work as ever. To give the commands from anywhere, bind keys in the "
                                     "desktop's keyboard settings to these commands:")};
    for (HotKeyCommand command :
         {HotKeyCommand::StartStop, HotKeyCommand::PauseResume, HotKeyCommand::Previous, HotKeyCommand::Next})
        lines << commandLine(command);
    lines << QString() << QStringLiteral("This message is shown once; the buttons' tips repeat it.");
    // From the event loop, not from inside the bus call that brought the news.
    QTimer::singleShot(0, this, [this, text = lines.join(QLatin1Char('\n'))] { m_session.boxes().message(text); });
}
