#include "Form1.h"

#include "HotKeyTable.h"
#include "SkimSession.h"
#include "XcbHotKeys.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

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

    ErrorTrap trap(m_session.boxes(), QStringLiteral("Form1"), QStringLiteral("Timer1_Timer"));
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
        dispatcher.setRunner([this](int row) { m_session.runHotKey(row); });
        dispatcher.setBusyTest([this] { return !m_session.acceptsCommands(); });
        // Presses the server sent while any command ran are late.
        connect(&m_session, &SkimSession::commandFinished, this, [this] {
            if (m_hotKeys)
                m_hotKeys->dispatcher().commandFinished();
        });
        m_hotKeys->startDispatching();
    });
}
