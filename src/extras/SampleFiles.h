#pragma once

#include <QString>
#include <functional>

class MessageBoxes;
class PathListModel;
class SettingsStore;

// The example files beside the program. At start-up the program notes which
// files its "Samples" folder holds (the sample record, kept scrambled under
// the setting "Snapshot"); the sample button adds those files to a list.
namespace SampleFiles {

inline constexpr const char *ScrambleKey = "marlvine";
inline constexpr const char *FolderName = "Samples";
inline constexpr const char *Question =
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?";

// The sample folder with its closing "/", as it is opened.
QString sampleFolder(const QString &programFolder);

}

// Each UTF-8 byte of the text moves up by the code of the key's byte at
// that place, wrapping within 1 to 255; the result holds one character per
// byte. UnscrambleText takes such a text back to the original.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// Notes every file of the sample folder itself, by full path joined with
// "|", and stores the record scrambled. No files store the empty text.
void RecordSampleFiles(const QString &programFolder, SettingsStore &settings);

// Appends to the list each recorded file that still exists and is not in it
// yet, then asks whether to open the sample folder and, on Yes, hands it to
// openFolder.
void LoadSampleFiles(PathListModel &list, SettingsStore &settings, MessageBoxes &boxes, const QString &programFolder,
                     const std::function<void(const QString &)> &openFolder);
