/*
 * Holds the play mode, seconds text, volume level, music rule and two switches. Each setter writes
 * its value to the settings store through save, even when it is unchanged, and emits its signal
 * only on a real change. The load methods read the stored mode, volume and seconds at start-up
 * without writing them back. The music rule and the two switches are read in the constructor
 * instead.
 */
#include "Options.h"

#include "settings/NumberConversion.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/TrapError.h"

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool storedFlag(const SettingsStore &settings, const SettingKey &key)
{
    // Only a value that strictNumber reads as exactly 1 counts as on.
    return NumberConversion::strictNumber(settings.get(key)) == 1;
}

// A switch of this program's own: anything but "0" or "1" is its default.
bool storedSwitch(const SettingsStore &settings, const SettingKey &key)
{
    // Surrounding spaces are ignored, so " 1 " counts as on, while a value such as "yes" falls
    // back to the key's default.
    const QString value = settings.get(key).trimmed();
    if (value == QLatin1String("0") || value == QLatin1String("1"))
        return value == QLatin1String("1");
    return key.fallback() == QLatin1String("1");
}

}

Options::Options(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_musicRule(MusicRule::fromSetting(settings.get(SettingsKeys::AllAudio)))
    , m_skipSilentStarts(storedSwitch(settings, SettingsKeys::SkipSilentStarts))
    , m_startAtHook(storedSwitch(settings, SettingsKeys::StartAtHook))
{
}

void Options::setPlayMode(PlayMode mode)
{
    setPlayModeUnsaved(mode);
    savePlayMode();
}

void Options::savePlayMode()
{
    // Both keys are always written. For example, Neither stores "0" and "0", and InOrder stores
    // "0" and "1".
    m_settings.save(SettingsKeys::Option1, flag(m_playMode == PlayMode::Random));
    m_settings.save(SettingsKeys::Option2, flag(m_playMode == PlayMode::InOrder));
}

void Options::setPlayModeUnsaved(PlayMode mode)
{
    if (mode == m_playMode)
        return;
    m_playMode = mode;
    emit playModeChanged(mode);
}

void Options::setSecondsText(const QString &text)
{
    m_settings.save(SettingsKeys::Text1, text);
    if (text == m_secondsText)
        return;
    m_secondsText = text;
    emit secondsTextChanged(text);
}

void Options::setVolumeLevel(int level)
{
    // Out-of-range levels are clamped before saving. For example, 150 is stored and used as 100.
    level = qBound(0, level, 100);
    m_settings.save(SettingsKeys::VolumeLevel, QString::number(level));
    if (level == m_volumeLevel)
        return;
    m_volumeLevel = level;
    emit volumeLevelChanged(level);
}

void Options::setMusicRule(MusicRule rule)
{
    m_settings.save(SettingsKeys::AllAudio, rule.settingValue());
    if (rule == m_musicRule)
        return;
    m_musicRule = rule;
    emit musicRuleChanged(rule);
}

void Options::setSkipSilentStarts(bool on)
{
    m_settings.save(SettingsKeys::SkipSilentStarts, flag(on));
    if (on == m_skipSilentStarts)
        return;
    m_skipSilentStarts = on;
    emit skipSilentStartsChanged(on);
}

void Options::setStartAtHook(bool on)
{
    m_settings.save(SettingsKeys::StartAtHook, flag(on));
    if (on == m_startAtHook)
        return;
    m_startAtHook = on;
    emit startAtHookChanged(on);
}

bool Options::noHotKeysTold() const
{
    // Compared exactly, without trimming, unlike storedSwitch.
    return m_settings.get(SettingsKeys::NoHotKeysTold) == QLatin1String("1");
}

void Options::setNoHotKeysTold()
{
    m_settings.save(SettingsKeys::NoHotKeysTold, QStringLiteral("1"));
}

// The two options are exclusive as their buttons are: "Play in order" read
// second wins when both are stored as selected, and neither may be.
void Options::loadRandomOption()
{
    // A stored "off" only clears the mode when Random was the current one, so it leaves an InOrder
    // mode untouched.
    if (storedFlag(m_settings, SettingsKeys::Option1))
        setPlayModeUnsaved(PlayMode::Random);
    else if (m_playMode == PlayMode::Random)
        setPlayModeUnsaved(PlayMode::Neither);
}

void Options::loadInOrderOption()
{
    if (storedFlag(m_settings, SettingsKeys::Option2))
        setPlayModeUnsaved(PlayMode::InOrder);
    else if (m_playMode == PlayMode::InOrder)
        setPlayModeUnsaved(PlayMode::Neither);
}

void Options::loadVolumeLevel()
{
    // The value is rounded half to even before the range check. For example, 100.4 becomes 100 and
    // is accepted, while 100.6 becomes 101 and throws. Unlike setVolumeLevel, out-of-range values
    // are rejected, not clamped.
    const double v =
        NumberConversion::roundHalfEven(NumberConversion::lenientNumber(m_settings.get(SettingsKeys::VolumeLevel)));
    if (v < 0 || v > 100)
        throw TrapError(TrapErrors::InvalidPropertyValue);
    const int level = static_cast<int>(v);
    if (level == m_volumeLevel)
        return;
    m_volumeLevel = level;
    emit volumeLevelChanged(level);
}

void Options::loadSecondsText()
{
    // Taken as stored, with no check and no write back.
    const QString text = m_settings.get(SettingsKeys::Text1);
    if (text == m_secondsText)
        return;
    m_secondsText = text;
    emit secondsTextChanged(text);
}
