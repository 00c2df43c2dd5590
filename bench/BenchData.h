#pragma once

#include <QString>
#include <QStringList>

// The data the benchmark table runs on, made once and kept in the build
// folder: a 4-minute MP3, three 60-minute ones (constant bitrate without a
// header, variable bitrate with a Xing header, the same without it), a
// tree of 100,000 files in 5,000 folders and one of 10,000 files in 500.
struct BenchData
{
    QString folder;
    QString fourMinutes;
    QString cbr60;
    QString vbr60;
    QString bare60;
    QString tree;
    QString smallTree;
    // Ten seconds each of pure tones (CBR, no header), a silent MP3 and a
    // second of tone as WAV, for the figures taken at the sound server.
    QStringList tones;
    QString silence;
    QString toneWav;
    int treeFiles = 0;
    int treeFolders = 0;
    int smallTreeFiles = 0;
    int smallTreeFolders = 0;

    // Makes what is missing; false (with a message on stderr) when sox or
    // lame failed.
    bool prepare(const QString &where);
    // The two trees alone, for the figures that need no sound.
    void prepareTrees(const QString &where);
    // A sweep of the given minutes in the format the extension names
    // ("flac", "ogg", "opus", "m4a", "wav", "aiff", "wv"), made once; empty
    // when it could not be made.
    QString formatFile(const QString &extension, int minutes) const;
    // The extensions of the formats beside MP3, and their names.
    static QStringList otherFormats();
    static QString formatName(const QString &extension);
    // MP3s of the tree, in no particular order, the first ones again when
    // the tree holds fewer: stored entries for the start-up figures.
    QStringList treeMp3s(int count) const;
};
