#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// Counts the MPEG Layer III frames of an MP3 to get its exact length, and
// notes where its frames lie so a section can start at any frame.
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

    // Where the audio frames of a file lie: the offset of every step-th one.
    struct FrameTable
    {
        Result counts;
        // Bytes of the leading ID3v2 tag, which the tag reader in front of the
        // decoder strips: offsets the decoder sees are file offsets less this.
        qint64 streamBase = 0;
        int step = 0;
        // File offset of audio frame i * step (frame 0 is the first frame
        // holding audio, after any Xing/Info/VBRI header frame).
        std::vector<qint64> offsets;

        bool isEmpty() const { return offsets.empty(); }
    };

    // Where a frame is thought to lie: from the Xing/VBRI header's table, or
    // from the bitrates of frames read at places spread over the file.
    struct MapPoint
    {
        double frame = 0.0;
        qint64 offset = 0;
    };

    // What the start and the end of a file tell without reading the rest.
    struct Probe
    {
        Result counts; // audioFrames is 0 unless lengthKnown
        qint64 streamBase = 0;
        qint64 firstAudioFrame = 0;
        // Where the audio data ends, before any tags at the end.
        qint64 audioEnd = 0;
        // The header's frame count, or a constant bitrate whose frames reach
        // the end of the audio data where its frame size says they should.
        bool lengthKnown = false;
        // All frames have one bitrate: frame i starts close to
        // firstAudioFrame + i * meanFrameBytes.
        bool constantBitrate = false;
        double meanFrameBytes = 0.0;
        // The audio data's size at the first frame's bitrate, until
        // sampleAcross estimates it from frames all over the file.
        double estimatedSeconds = 0.0;
        // Estimated frame places from the first audio frame to the end of
        // the audio data, in order; empty when neither the header's table
        // nor sampleAcross gave any.
        std::vector<MapPoint> map;
    };

    static Result scan(const uchar *data, qint64 size);
    // Never throws; an unreadable file is no MP3.
    static Result scanFile(const QString &path);

    // Walks every frame, as scan does, and keeps one offset a second.
    static FrameTable buildTable(const uchar *data, qint64 size);
    static FrameTable buildTableForFile(const QString &path);

    // Reads the tag sizes, the first frames and a few kilobytes at the end.
    static Probe probeFile(const QString &path);

    // The offset of the audio frame numbered frame, found from the nearest
    // known position by reading at most a second of the file around it; -1
    // when the frames there do not match what the table or probe says.
    static qint64 frameOffset(const QString &path, const FrameTable &table, qint64 frame);
    static qint64 frameOffset(const QString &path, const Probe &probe, qint64 frame);

    // Reads frames at places spread over the audio data (all at once) and
    // makes the probe's map and estimated length from their bitrates: a
    // first frame far from the mean misleads it no more than any other.
    static void sampleAcross(const QString &path, Probe &probe);
    // Where the map puts the frame; -1 without a map.
    static qint64 estimatedOffset(const Probe &probe, double frame);
    // The start of the frame chain nearest to offset, of any bitrate; -1
    // when none lies within a few kilobytes.
    static qint64 frameNear(const QString &path, const Probe &probe, qint64 offset);
    // The number of the audio frame that begins at offset, from the table
    // and the frames after its entry; -1 when no frame begins there.
    static qint64 frameIndexAt(const QString &path, const FrameTable &table, qint64 offset);
};
