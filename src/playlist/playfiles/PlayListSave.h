#pragma once

#include <QStringList>

class Choosers;
class MessageBoxes;

// "Save the file list as a play list…": asks where, writes the file list
// there as M3U8 and says what failed or was left out. A cancel does nothing.
namespace PlayListSave {

inline constexpr const char *MenuText = "Save the file list as a play list\u2026";
inline constexpr const char *DialogTitle = "Save the file list as a play list";
inline constexpr const char *Filter = "M3U8 Play Lists (*.m3u8)";
inline constexpr const char *Suffix = "m3u8";

void run(const QStringList &files, Choosers &choosers, MessageBoxes &boxes);

}
