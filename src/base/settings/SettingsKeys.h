#pragma once

// The keys of the settings group, each spelled once.
namespace SettingsKeys {
inline constexpr const char *Files = "Files";
inline constexpr const char *FolderList = "ListView3";
inline constexpr const char *Option1 = "Option1";
inline constexpr const char *Option2 = "Option2";
inline constexpr const char *VolumeLevel = "Volume Level";
inline constexpr const char *Text1 = "Text1";
inline constexpr const char *LastFolder = "LastFolder";
inline constexpr const char *LastFolderDot = "LastFolderDot";
inline constexpr const char *Snapshot = "Snapshot";
// "1" when every audio format counts as music, "0" (the default) for MP3 only.
inline constexpr const char *AllAudio = "AllAudio";
// "1" once the user was told that this session has no hot keys.
inline constexpr const char *NoHotKeysTold = "NoHotKeysTold";
}
