#pragma once

#include "SectionStarts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Choosers;
class ListStore;
class ListeningStore;
class MessageBoxes;
class Player;
class RandomSource;
class SettingsStore;

// What the core needs from outside; the program and the tests hand in their own.
struct SessionServices
{
    SettingsStore *settings = nullptr;
    // The file list and the folder list between runs; opened by the core.
    ListStore *lists = nullptr;
    // What the program remembers of the user's listening (the round, the
    // trashed files); opened by the core.
    ListeningStore *listening = nullptr;
    MessageBoxes *boxes = nullptr;
    // The folder that holds the executable and the files beside it.
    QString programFolder;
    // Ends the process at once; the shutdown calls it last.
    std::function<void()> endProcess;
    // Makes the player at start-up.
    std::function<std::unique_ptr<Player>()> makePlayer;
    // Where the sound begins from a moment of a file (SoundProbe::firstSound,
    // for the player that decodes as it does); left empty, no start is
    // checked for silence.
    SectionStarts::Probe probeSound;
    // Where the sequencer's chance comes from.
    RandomSource *random = nullptr;
    // Shows a folder in the user's file manager; left empty, nothing is opened.
    std::function<void(const QString &)> openFolder;
    // The file and folder choosers of the add commands.
    Choosers *choosers = nullptr;
    // A dialog of the window (a chooser) is open. Boxes are known to the core
    // through MessageBoxes already.
    std::function<bool()> dialogOpen;
    // Milliseconds on a clock that only moves forward; left empty, the
    // system's monotonic clock.
    std::function<qint64()> clock;
    // Lists a folder's files matching a pattern for the rebuild; left empty,
    // the file system is read (tests hand in a listing they can hold up).
    std::function<QStringList(const QString &folder, const QString &pattern)> listFiles;
};
