/*
 * Saves frame tables as one file per key in a cache folder and reads them back with checks. write
 * and read use the same field order: magic, format version, key, counts, step, stream base, then
 * the offsets. read refuses a file whose header, key or sizes do not fit, and each write trims the
 * folder to MaxFiles, oldest first.
 */
#include "FrameTableFiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr quint32 Magic = 0x544c4654; // "TLFT"
constexpr quint32 Version = 1;

QString pathFor(const QString &key)
{
    // The file is named by the SHA-1 of the key as 40 hex digits; the key stored inside tells
    // apart two keys that share a name.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return FrameTableFiles::folder() + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".table");
}

void trim(const QString &dir)
{
    QDir d(dir);
    // Sorted oldest first by modification time; with 1003 files, the loop removes the first three.
    const QFileInfoList files = d.entryInfoList({QStringLiteral("*.table")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i + FrameTableFiles::MaxFiles < files.size(); ++i)
        QFile::remove(files.at(i).filePath());
}

}

QString FrameTableFiles::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/tessaloop/frame-tables");
}

std::shared_ptr<Mp3FrameScanner::FrameTable> FrameTableFiles::read(const QString &key)
{
    QFile file(pathFor(key));
    if (key.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QString storedKey;
    in >> magic >> version >> storedKey;
    if (magic != Magic || version != Version || storedKey != key)
        return nullptr;
    auto table = std::make_shared<Mp3FrameScanner::FrameTable>();
    qint32 sampleRate = 0, samplesPerFrame = 0, step = 0;
    quint64 entries = 0;
    in >> table->counts.isMp3 >> table->counts.hasFrameCountHeader >> table->counts.audioFrames >> sampleRate
        >> samplesPerFrame >> table->streamBase >> step >> entries;
    table->counts.sampleRate = sampleRate;
    table->counts.samplesPerFrame = samplesPerFrame;
    table->step = step;
    // What a table of this count must hold, so a damaged file is never used.
    if (in.status() != QDataStream::Ok || step <= 0 || table->counts.audioFrames < 0
        || entries != quint64((table->counts.audioFrames + step - 1) / step) || entries > quint64(file.size() / 8))
        return nullptr;
    table->offsets.resize(size_t(entries));
    for (qint64 &offset : table->offsets)
        in >> offset;
    // Offsets must not fall, since frameIndexAt binary-searches them.
    if (in.status() != QDataStream::Ok || !std::is_sorted(table->offsets.begin(), table->offsets.end()))
        return nullptr;
    return table;
}

bool FrameTableFiles::write(const QString &key, const Mp3FrameScanner::FrameTable &table)
{
    const QString dir = folder();
    if (key.isEmpty() || !QDir().mkpath(dir))
        return false;
    // QSaveFile writes beside the target and replaces it only on commit, so a reader never sees
    // half a table.
    QSaveFile file(pathFor(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << Version << key << table.counts.isMp3 << table.counts.hasFrameCountHeader << table.counts.audioFrames
        << qint32(table.counts.sampleRate) << qint32(table.counts.samplesPerFrame) << table.streamBase
        << qint32(table.step) << quint64(table.offsets.size());
    for (qint64 offset : table.offsets)
        out << offset;
    if (out.status() != QDataStream::Ok || !file.commit())
        return false;
    trim(dir);
    return true;
}
