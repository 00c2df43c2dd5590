#include "Form1.h"

#include "SkimSession.h"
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
    if (m_armHotKeys)
        m_armHotKeys(trap);
    // 122: Qt keeps every window's drawing in its backing store already.
    trap.step(124, [&] {
        if (!isVisible())
            show();
    });
}
