#pragma once

#include <QString>
#include <QtGlobal>

// Counts the MPEG Layer III frames of an MP3 to get its exact length.
// Players only estimate the length of a file without a Xing/Info/VBRI header,
// and the estimate drifts while the file plays; the frame count does not.
class Mp3FrameScanner
{
public:
    struct Result
    {
        // A chain of consistent Layer III frames starts at the audio data.
        bool isMp3 = false;
        // The first frame is a Xing/Info/VBRI header holding the frame count.
        bool hasFrameCountHeader = false;
        qint64 audioFrames = 0;
        int sampleRate = 0;
        int samplesPerFrame = 0;

        double seconds() const { return sampleRate > 0 ? double(audioFrames) * samplesPerFrame / sampleRate : 0.0; }
    };

    static Result scan(const uchar *data, qint64 size);
    // Never throws; an unreadable file is no MP3.
    static Result scanFile(const QString &path);
};
