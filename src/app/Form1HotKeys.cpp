#include "Form1.h"

#include "HotKeyTable.h"
#include "XcbHotKeys.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeView>

void Form1::connectHotKeys()
{
    connect(&m_Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    // Connected after the commands' own handlers, so these run once a
    // clicked command has ended: presses made meanwhile are then late.
    const auto commandEnded = [this] {
        if (m_hotKeys)
            m_hotKeys->dispatcher().commandFinished();
    };
    for (QPushButton *button : findChildren<QPushButton *>())
        connect(button, &QPushButton::clicked, this, commandEnded);
    connect(ListView1, &QTreeView::clicked, this, commandEnded);
    connect(ListView3, &QTreeView::doubleClicked, this, commandEnded);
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
    // Without X11 there are no hot keys, and nothing to say about it.
    if (!m_hotKeys)
        return;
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
        HotKeyDispatcher &dispatcher = m_hotKeys->dispatcher();
        dispatcher.setRunner([this](int row) { ProcessMessages(row); });
        // A command waiting for the first play list is still running.
        dispatcher.setBusyTest(
            [this] { return m_boxes.isShowing() || QApplication::activeModalWidget() || m_playListWait->isHolding(); });
        m_hotKeys->startDispatching();
    });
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
