#pragma once

#include <QString>

// A key of the settings group with the value it has when none is stored.
struct SettingKey
{
    const char *name;
    const char *defaultValue;

    QString key() const { return QLatin1String(name); }
    QString fallback() const { return QLatin1String(defaultValue); }
};

// The keys of the settings group, each spelled once, with its default.
namespace SettingsKeys {
// The two lists of an earlier version, imported once into the list store.
inline constexpr SettingKey Files{"Files", ""};
inline constexpr SettingKey FolderList{"ListView3", ""};
// "1" when "Play randomly" / "Play in order" is selected.
inline constexpr SettingKey Option1{"Option1", "1"};
inline constexpr SettingKey Option2{"Option2", "0"};
inline constexpr SettingKey VolumeLevel{"Volume Level", "50"};
// The seconds box, exactly as typed.
inline constexpr SettingKey Text1{"Text1", "10"};
inline constexpr SettingKey LastFolder{"LastFolder", ""};
inline constexpr SettingKey LastFolderDot{"LastFolderDot", ""};
inline constexpr SettingKey Snapshot{"Snapshot", ""};
// "1" when every audio format counts as music, "0" for MP3 only.
inline constexpr SettingKey AllAudio{"AllAudio", "0"};
// The keep list's path; empty for the default in the music folder.
inline constexpr SettingKey KeepList{"KeepList", ""};
// "1" once the user was told that this session has no hot keys.
inline constexpr SettingKey NoHotKeysTold{"NoHotKeysTold", "0"};
// "1": a section whose start is silent starts at the sound instead.
inline constexpr SettingKey SkipSilentStarts{"SkipSilentStarts", "1"};
// "1": sections start at one of the song's hooks, where it is known.
inline constexpr SettingKey StartAtHook{"StartAtHook", "0"};
}
