#pragma once

#include <QString>

// What a database's write-ahead log beside it holds, read by the rules of
// SQLite's WAL format: a header of 32 bytes (magic, format version, page
// size, salts, a checksum of the header), then frames of 24 bytes and a page
// each, every frame carrying the header's salts and a running checksum.
// SQLite takes a log whose header or first frame fails these as empty, and
// so loses what it held without a word; here it is called damaged.
enum class WalLog {
    None, // no log, or an empty one
    HeaderOnly, // a header and no frame: nothing to lose
    Frames, // a good header and a good first frame
    Damaged,
};

WalLog inspectWalLog(const QString &logPath);
