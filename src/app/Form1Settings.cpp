#include "Form1.h"

#include "settings/SettingsStore.h"
#include "trap/MessageBoxes.h"

void Form1::connectSettingsWrites()
{
    m_settings.setSavedHandler([this] { scheduleSettingsWrite(); });
}

// One write however many settings one event changed (a keystroke in the
// seconds box, a command that changed a list), once control is back in the
// event loop.
void Form1::scheduleSettingsWrite()
{
    if (m_settingsWriteQueued || m_shuttingDown)
        return;
    m_settingsWriteQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_settingsWriteQueued = false;
        if (!m_shuttingDown)
            writeSettings();
    });
}

void Form1::writeSettings()
{
    const bool written = m_settings.sync();
    const QString notice = m_saveNotice.afterWrite(written, m_settings.writeError());
    if (!notice.isEmpty())
        m_boxes.message(notice);
}

// Once the window shows, so the user knows where the old settings went.
void Form1::announceUnreadableSettings()
{
    const QString backup = m_settings.backupPath();
    if (backup.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, backup] {
        if (!m_shuttingDown)
            m_boxes.message(QStringLiteral("The settings file could not be read. It has been kept unchanged as "
                                           "%1, and %2 starts with its default settings.")
                                .arg(backup, QLatin1String(ProductName)));
    });
}
