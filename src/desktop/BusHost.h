#pragma once

#include "commands/Command.h"
#include "commands/RunState.h"
#include "scan/MusicRule.h"
#include "tags/TrackTags.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the program's services on the session bus (the media-player
// interface, the commands to the running copy) need of the program.
class BusHost
{
public:
    virtual ~BusHost() = default;

    virtual RunState state() const = 0;
    // The file last loaded into the player; empty before the first section.
    virtual QString currentFile() const = 0;
    // Seconds, of the current file.
    virtual double duration() const = 0;
    virtual double position() const = 0;
    // What the current file's tags say.
    virtual TrackTags tags() const = 0;

    // The volume slider, 0 to 100.
    virtual int volumeLevel() const = 0;
    virtual void setVolumeLevel(int level) = 0;
    // What counts as music, so the bus says what can be opened.
    virtual MusicRule musicRule() const = 0;

    // False while a message box or a dialog is open, or a command runs:
    // calls are then dropped, as a hot key is.
    virtual bool acceptsCommands() const = 0;
    virtual void give(Command command) = 0;
    // Shows the window in front. activationToken, when the caller has one
    // from the desktop, lets a Wayland compositor give it the focus.
    virtual void raise(const QString &activationToken) = 0;
    // The same shutdown as the close box; while a box or a dialog is open,
    // the shutdown of a logout, which waits on no box.
    virtual void quit() = 0;

    // Paths from a later start's command line join the lists as they would
    // have at that start (relative ones taken from workingFolder).
    virtual void openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder) = 0;
    // A local file or folder joins the file list as a drop does, and its
    // (first) file plays.
    virtual void openAndPlay(const QString &path) = 0;
};
