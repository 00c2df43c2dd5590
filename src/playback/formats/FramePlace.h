#pragma once

#include <QtGlobal>

// Where a frame of a file begins (a byte offset from the file's start) and
// the first sample it holds. Not found: offset < 0.
struct FramePlace
{
    qint64 offset = -1;
    qint64 sample = 0;

    bool found() const { return offset >= 0; }
};
