#pragma once

#include <QString>

// Test MP3s, synthesised with sox.
namespace ToneFiles {

// A sine tone of the given length as MP3 (CBR, with LAME's Info header).
// Returns false when sox failed.
bool makeMp3(const QString &path, double seconds, int frequency = 440);

// The same, with the first frame (the Info/Xing header) removed, so players
// only estimate its duration.
bool makeMp3WithoutHeader(const QString &path, double seconds, int frequency = 440);

}
