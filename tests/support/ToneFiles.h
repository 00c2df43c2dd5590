#pragma once

#include <QByteArray>
#include <QString>

// Test MP3s, synthesised with sox.
namespace ToneFiles {

// A sine tone of the given length as MP3 (CBR, 128 kbit/s; Debian's sox
// writes no Info header for it). Returns false when sox failed.
bool makeMp3(const QString &path, double seconds, int frequency = 440);

// A sine tone as VBR MP3, which starts with LAME's Xing header.
bool makeVbrMp3(const QString &path, double seconds, int frequency = 440);

// A sweep from 300 Hz to 3 kHz, so no two stretches of it sound alike: a
// start a few samples early or late shows. compression is sox's -C: a
// bitrate in kbit/s, or a negative VBR quality.
bool makeSweepMp3(const QString &path, double seconds, const QString &compression, int sampleRate = 44100);

// The same sweep as 16-bit stereo in the format the path's extension names:
// .wav, .aiff, .flac, .ogg (Vorbis) and .wv (WavPack) from sox; .opus (in
// Ogg) and .m4a (AAC) encoded from sox's WAV by GStreamer.
bool makeSweep(const QString &path, double seconds, int sampleRate = 44100);

// Writes the MP3 at from to to without its first frame (its Xing/Info
// header), so players only estimate its duration.
bool copyWithoutHeaderFrame(const QString &from, const QString &to);

// The VBR tone with its first frame (the Xing header) removed, so players
// only estimate its duration.
bool makeMp3WithoutHeader(const QString &path, double seconds, int frequency = 440);

// The MP3 without its first frame when that frame is a Xing, Info or VBRI
// header; empty when it is not.
QByteArray withoutHeaderFrame(const QByteArray &mp3);

// The frame count the encoder wrote into the Xing header, or -1.
qint64 xingFrameCount(const QByteArray &mp3);
// A CBR tone with ID3 title, artist and album tags (sox, then lame).
bool makeTaggedMp3(const QString &path, double seconds, const QString &title, const QString &artist,
                   const QString &album);

}
