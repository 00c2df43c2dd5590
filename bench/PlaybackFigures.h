#pragma once

#include "BenchStats.h"

#include <QString>

// Section starts and loads on the real player, and the same on a bare
// playbin for comparison. A start is timed from the load of the file to the
// moment the output (a fake sink playing in real time) is handed the first
// buffer at the start.
namespace PlaybackFigures {

// One player and its output, for starts of several files in turn.
class Starter
{
public:
    Starter();
    ~Starter();
    // Milliseconds from the load to the first buffer at the start; < 0 when
    // none came.
    double start(const QString &file, double position, bool cold = false);

private:
    struct Parts;
    Parts *m_parts;
};

// The player: load, start at position, play.
Samples sectionStart(const QString &file, double position, int runs, bool cold);
struct FirstStart
{
    Samples times;
    // How far the section began from where it was asked to, at worst, and
    // the length the player gave the file.
    double worstOffset = 0.0;
    double duration = 0.0;
};
// The first start in a file whose frame positions are not known yet.
FirstStart firstSectionStart(const QString &file, double position, int runs);
// The same in a new process (program: this benchmark), where only the frame
// table kept on disk by an earlier run can help.
FirstStart firstStartInNewProcess(const QString &program, const QString &file, double position);
// The child's side: prints "ms offset duration"; the exit code.
int runFirstStart(const QString &file, double position);
// The first start in a file never opened before: a new modification time
// (no frame table kept for it) and its pages dropped from the page cache
// (posix_fadvise, this file alone). offset: how far from position the
// section began, once the player knows (its frame count done).
FirstStart neverOpenedStart(const QString &file, double position, int runs);
// The same start on a bare playbin (an accurate seek), its pages dropped too.
Samples bareNeverOpenedStart(const QString &file, double position, int runs);
// A bare playbin: load, one seek (accurate or not), play.
Samples bareStart(const QString &file, double position, int runs, bool accurate, bool cold);

// The player's load with its duration.
Samples load(const QString &file, int runs, bool cold);
// A bare playbin's load (preroll) with its duration query.
Samples bareLoad(const QString &file, int runs, bool cold);

// Waits until the frame positions of the file are known to the player.
void prime(const QString &file);

}
