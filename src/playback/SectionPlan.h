#pragma once

#include <QtGlobal>

// Where a section of a file lasting d seconds starts and ends, for a set
// length of s seconds: drawn at floor(d + 1) * u, moved back so that the
// whole section fits when it would not, never before the file's start; the
// end in whole seconds, never past the file's end rounded.
namespace SectionPlan {

// The drawn start, as the player takes it: clamped to [0, d].
double drawnStart(double d, double u);
// Whether a section of s seconds from start runs past the end of the file.
bool runsPastEnd(double d, double start, int s);
// The start moved back so s seconds fit, clamped to [0, d].
double fittedStart(double d, int s);
// Rounded half to even; throws TrapError "Overflow" past 32 bits.
qint32 sectionEnd(double start, int s);
// The end when it lies past the file: the file's length rounded.
bool endsPastFile(qint32 end, double d);
qint32 endOfFile(double d);

struct Plan
{
    double start = 0.0;
    qint32 end = 0;
};
// All of the above in one: the start drawn with u and fitted, and the end.
Plan make(double d, double u, int s);
// The same for a start chosen otherwise (a hook, the first sound): fitted
// as a drawn one is, and its end.
Plan chosen(double d, double start, int s);
// A section heard again: from the start it had (within the file), to its end.
Plan from(double d, double start, int s);

}
