#pragma once

#include "PlayMode.h"
#include "scan/MusicRule.h"

#include <QObject>
#include <QString>

class SettingsStore;

// The user's options: the play order, the seconds text, the volume level,
// what counts as music and where sections start. Each is read from the settings at start-up and saved
// as it changes; whoever shows or uses one follows its signal. Loading sends
// the signals too, but saves nothing.
class Options : public QObject
{
    Q_OBJECT

public:
    explicit Options(SettingsStore &settings, QObject *parent = nullptr);

    PlayMode playMode() const { return m_playMode; }
    void setPlayMode(PlayMode mode);
    QString secondsText() const { return m_secondsText; }
    void setSecondsText(const QString &text);
    // 0 to 100, as the slider shows it.
    int volumeLevel() const { return m_volumeLevel; }
    void setVolumeLevel(int level);
    MusicRule musicRule() const { return m_musicRule; }
    void setMusicRule(MusicRule rule);
    // Where sections start: past a silent start, at the song's hook.
    bool skipSilentStarts() const { return m_skipSilentStarts; }
    void setSkipSilentStarts(bool on);
    bool startAtHook() const { return m_startAtHook; }
    void setStartAtHook(bool on);
    // The user was told once that this session has no hot keys.
    bool noHotKeysTold() const;
    void setNoHotKeysTold();

    // Start-up reads each stored value at its own step; a stored text that is
    // no number throws (the step's box) and leaves the option as it was.
    void loadRandomOption();
    void loadInOrderOption();
    void loadVolumeLevel();
    void loadSecondsText();

signals:
    void playModeChanged(PlayMode mode);
    void secondsTextChanged(const QString &text);
    void volumeLevelChanged(int level);
    void musicRuleChanged(MusicRule rule);
    void skipSilentStartsChanged(bool on);
    void startAtHookChanged(bool on);

private:
    void setPlayModeUnsaved(PlayMode mode);
    void savePlayMode();

    SettingsStore &m_settings;
    PlayMode m_playMode = PlayMode::Neither;
    QString m_secondsText;
    int m_volumeLevel = 0;
    MusicRule m_musicRule;
    bool m_skipSilentStarts = true;
    bool m_startAtHook = false;
};
