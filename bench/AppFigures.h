#pragma once

#include <QString>
#include <QStringList>

// The whole program started with stored lists, on the X display in DISPLAY.
namespace AppFigures {

struct Run
{
    bool ok = false;
    double mappedMs = 0.0; // from the start of the process to its window being mapped
    double peakMiB = 0.0; // peak resident memory two seconds after start-up
    double wakeupsPerSecond = 0.0; // while stopped, after start-up has settled
};

bool haveDisplay();
// program: the tessaloop executable; files: the stored file list; home: the
// folder that serves as its home, emptied first. Pass the same one to every
// start: GStreamer takes a new HOME for a change of the plugins that look
// there, and scans them again. listening: a listening store (a round) put in
// place for the start, when given.
Run start(const QString &program, const QStringList &files, const QString &home, const QString &listening = QString());

}
