/*
 * Classifies the WAL file beside a database without opening it through SQLite. It reads the
 * 32-byte header, checks magic, version, checksum and page size, and then checks only the first
 * frame's salts and checksum, with the checksum continuing from the header's. Later frames are
 * never read.
 */
#include "WalLog.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr quint32 MagicLittle = 0x377f0682;
constexpr quint32 MagicBig = 0x377f0683;
constexpr quint32 FormatVersion = 3007000;
constexpr int HeaderSize = 32;
constexpr int FrameHeaderSize = 24;

struct Checksum
{
    quint32 s0 = 0;
    quint32 s1 = 0;
};

// SQLite's running checksum over 32-bit words, two at a time, in the byte
// order the magic names.
Checksum checksum(const uchar *data, int bytes, bool bigEndian, Checksum sum)
{
    // Words are consumed in pairs, so trailing bytes short of a full 8 are ignored; every call
    // here passes a multiple of 8.
    for (int i = 0; i + 8 <= bytes; i += 8) {
        const quint32 a = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        sum.s0 += a + sum.s1;
        sum.s1 += b + sum.s0;
    }
    return sum;
}

}

WalLog inspectWalLog(const QString &logPath)
{
    QFile log(logPath);
    // A missing or zero-length file is None before any open is tried; an unopenable file or one
    // shorter than the header is Damaged.
    if (!log.exists() || log.size() == 0)
        return WalLog::None;
    if (!log.open(QIODevice::ReadOnly) || log.size() < HeaderSize)
        return WalLog::Damaged;
    const QByteArray header = log.read(HeaderSize);
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    // The magic is read big-endian whatever its value; only its last bit then picks the byte order
    // used for the checksums.
    const quint32 magic = qFromBigEndian<quint32>(h);
    if (header.size() < HeaderSize || (magic != MagicLittle && magic != MagicBig)
        || qFromBigEndian<quint32>(h + 4) != FormatVersion)
        return WalLog::Damaged;
    const bool bigEndian = magic == MagicBig;
    const quint32 pageSize = qFromBigEndian<quint32>(h + 8);
    // The header checksum covers its first 24 bytes, starting from zero sums, and is stored in the
    // last 8.
    const Checksum headerSum = checksum(h, 24, bigEndian, {});
    if (headerSum.s0 != qFromBigEndian<quint32>(h + 24) || headerSum.s1 != qFromBigEndian<quint32>(h + 28))
        return WalLog::Damaged;
    // A page size is a power of two from 512 to 65536 (1 stands for 65536).
    const quint32 page = pageSize == 1 ? 65536 : pageSize;
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0)
        return WalLog::Damaged;
    // One whole frame needs header, frame header and page; with 4096-byte pages that is 32 + 24 +
    // 4096 = 4152 bytes. A file of exactly 32 bytes is HeaderOnly, and anything between 32 and
    // 4152 bytes is a torn frame and Damaged.
    if (log.size() < HeaderSize + FrameHeaderSize + qint64(page))
        return log.size() == HeaderSize ? WalLog::HeaderOnly : WalLog::Damaged;
    const QByteArray frame = log.read(FrameHeaderSize + page);
    const auto *f = reinterpret_cast<const uchar *>(frame.constData());
    if (frame.size() < FrameHeaderSize + qsizetype(page))
        return WalLog::Damaged;
    // The frame carries the header's salts and the checksum that runs on
    // from the header's over its first 8 bytes and its page.
    if (qFromBigEndian<quint32>(f + 8) != qFromBigEndian<quint32>(h + 16)
        || qFromBigEndian<quint32>(f + 12) != qFromBigEndian<quint32>(h + 20))
        return WalLog::Damaged;
    Checksum sum = checksum(f, 8, bigEndian, headerSum);
    sum = checksum(f + FrameHeaderSize, int(page), bigEndian, sum);
    if (sum.s0 != qFromBigEndian<quint32>(f + 16) || sum.s1 != qFromBigEndian<quint32>(f + 20))
        return WalLog::Damaged;
    return WalLog::Frames;
}
