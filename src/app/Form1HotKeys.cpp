#include "Form1.h"

#include "HotKeyCaptions.h"
#include "HotKeyTable.h"
#include "PortalHotKeys.h"
#include "ProgramArguments.h"
#include "TransportCommands.h"
#include "XcbHotKeys.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPushButton>
#include <QTreeView>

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

void Form1::connectHotKeys()
{
    m_keyCaptions = std::make_unique<HotKeyCaptions>();
    connect(&m_Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    // Connected after the commands' own handlers, so these run once a
    // clicked command has ended: presses made meanwhile are then late.
    const auto commandEnded = [this] {
        if (HotKeyDispatcher *keys = hotKeyDispatcher())
            keys->commandFinished();
    };
    for (QPushButton *button : findChildren<QPushButton *>())
        connect(button, &QPushButton::clicked, this, commandEnded);
    connect(ListView1, &QTreeView::clicked, this, commandEnded);
    connect(ListView3, &QTreeView::doubleClicked, this, commandEnded);
}

HotKeyDispatcher *Form1::hotKeyDispatcher()
{
    if (m_hotKeys)
        return &m_hotKeys->dispatcher();
    if (m_portalKeys)
        return &m_portalKeys->dispatcher();
    return nullptr;
}

void Form1::armHotKeysAfterShow()
{
    // A tick that came before the window was shown armed nothing.
    if (m_loaded && !m_hotKeysArmed && !m_Timer1.isActive())
        m_Timer1.start();
}

void Form1::Timer1_Timer()
{
    if (m_hotKeysArmed || !isVisible())
        return;
    m_hotKeysArmed = true;
    // Armed once; an idle program then has no timer left to wake it.
    m_Timer1.stop();

    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("Timer1_Timer"));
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
        const QDBusConnection bus = m_busConnection.isEmpty() ? QDBusConnection(QString())
                                                              : QDBusConnection(m_busConnection);
        m_portalKeys = std::make_unique<PortalHotKeys>(bus, this);
        dispatchHotKeys(m_portalKeys->dispatcher());
        connect(m_portalKeys.get(), &PortalHotKeys::stateChanged, this, &Form1::portalHotKeysChanged);
        connect(m_portalKeys.get(), &PortalHotKeys::triggersChanged, this, &Form1::portalHotKeysChanged);
        m_portalKeys->start();
    });
}

void Form1::dispatchHotKeys(HotKeyDispatcher &dispatcher)
{
    dispatcher.setRunner([this](int row) { ProcessMessages(row); });
    // A command waiting for the first play list is still running.
    dispatcher.setBusyTest(
        [this] { return m_boxes.isShowing() || QApplication::activeModalWidget() || m_playListWait->isHolding(); });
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
    showTransportCaptions();
    PushButton6->setText(keyCaption(QLatin1String(TransportCommands::PreviousCaption)));
    PushButton7->setText(keyCaption(QLatin1String(TransportCommands::NextCaption)));
}

QString Form1::keyCaption(const QString &designed) const
{
    return m_keyCaptions ? m_keyCaptions->caption(designed) : designed;
}

// The buttons' tips say it whenever one is looked at; the box says it once
// for this settings store, not at every start.
void Form1::tellNoHotKeys(const QString &reason)
{
    const QString why = QStringLiteral("The hot keys do not work in this session: %1.").arg(reason);
    const auto tip = [&](QPushButton *button, HotKeyCommand command) {
        button->setToolTip(why + QStringLiteral("\nBind a key to this command in the desktop's keyboard settings "
                                                "instead:\n")
                           + commandLine(command));
    };
    tip(PushButton1, HotKeyCommand::StartStop);
    tip(PushButton4, HotKeyCommand::PauseResume);
    tip(PushButton6, HotKeyCommand::Previous);
    tip(PushButton7, HotKeyCommand::Next);

    const QString told = QLatin1String(SettingsKeys::NoHotKeysTold);
    if (m_settings.get(told) == QLatin1String("1"))
        return;
    m_settings.save(told, QStringLiteral("1"));
    QStringList lines{why, QString(),
                      QStringLiteral("The buttons work as ever. To give the commands from anywhere, bind keys in the "
                                     "desktop's keyboard settings to these commands:")};
    for (HotKeyCommand command :
         {HotKeyCommand::StartStop, HotKeyCommand::PauseResume, HotKeyCommand::Previous, HotKeyCommand::Next})
        lines << commandLine(command);
    lines << QString() << QStringLiteral("This message is shown once; the buttons' tips repeat it.");
    // From the event loop, not from inside the bus call that brought the news.
    QTimer::singleShot(0, this, [this, text = lines.join(QLatin1Char('\n'))] { m_boxes.message(text); });
}

void Form1::ProcessMessages(int row)
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("ProcessMessages"));
    trap.step(108 + 4 * row, [&] {
        switch (HotKeyTable.at(row).command) {
        case HotKeyCommand::Next:
            PushButton7_Click();
            break;
        case HotKeyCommand::StartStop:
            PushButton1_Click();
            break;
        case HotKeyCommand::PauseResume:
            PushButton4_Click();
            break;
        case HotKeyCommand::Previous:
            PushButton6_Click();
            break;
        }
    });
}
