#pragma once

#include "BenchStats.h"

#include <QString>

class SoundServer;

// The whole program at the benchmark's sound server, on a bus of its own,
// driven by bus calls as another program (or a remote command) drives it:
// from the call until the next section is heard.
namespace ProgramCommandFigures {

struct Figures
{
    bool ok = false;
    // Next from a silent section to a tone that follows it in the list.
    Samples next;
    // Trash of the silent section heard until the tone after it is heard.
    Samples trash;
};

// Needs an X display. The files are copied, so the originals stay.
Figures measure(const SoundServer &server, const QString &program, const QString &silentFile,
                const QString &toneFile, int runs);

}
