// Frame tables are found again only for the same file unchanged: a table
// kept for a file that was rewritten since would send starts to wrong bytes.

#include "FrameTableCache.h"
#include "FrameTableFiles.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

class TestFrameTableCache : public QObject
{
    Q_OBJECT

private slots:
    void keyFollowsPathSizeAndModificationTime()
    {
        TestHome home;
        const QString path = home.path() + QStringLiteral("/a %2 %3.mp3");
        QVERIFY(ToneFiles::makeMp3(path, 3.0));
        const QString key = FrameTableCache::keyFor(path);
        QVERIFY(key.startsWith(path + QLatin1Char('\n')));
        QCOMPARE(FrameTableCache::keyFor(path), key);

        // The same size, a new modification time.
        struct timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        const QString touched = FrameTableCache::keyFor(path);
        QVERIFY(touched != key);

        // The same modification time, a new size.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QVERIFY(FrameTableCache::keyFor(path) != touched);

        QVERIFY(FrameTableCache::keyFor(home.path()).isEmpty());
        QVERIFY(FrameTableCache::keyFor(home.path() + QStringLiteral("/missing.mp3")).isEmpty());
        QVERIFY(FrameTableCache::keyFor(QString()).isEmpty());
    }

    void tablesAreMadeOnceAndFoundByKey()
    {
        TestHome home;
        const QString path = home.path() + QStringLiteral("/vbr.mp3");
        QVERIFY(ToneFiles::makeVbrMp3(path, 20.0));
        FrameTableCache cache;
        const QString key = FrameTableCache::keyFor(path);
        QVERIFY(!cache.find(key));
        cache.request(key, path);
        QTRY_VERIFY(cache.find(key));
        const FrameTableCache::Table table = cache.find(key);
        QVERIFY(table->counts.isMp3);
        QCOMPARE(table->counts.audioFrames, Mp3FrameScanner::scanFile(path).audioFrames);
        QCOMPARE(qint64(table->offsets.size()), (table->counts.audioFrames + table->step - 1) / table->step);
        // Asked again, the kept table answers.
        QCOMPARE(cache.make(key, path).get(), table.get());
        cache.request(key, path);
        QCOMPARE(cache.find(key).get(), table.get());
        // Another file's key finds nothing.
        QVERIFY(!cache.find(FrameTableCache::keyFor(path) + QLatin1Char('x')));
    }

    // A long file's table outlives the program in the cache folder and is
    // read back by a later run instead of walking the file again; a damaged
    // or foreign table file is never used.
    void longFilesTablesAreKeptOnDisk()
    {
        TestHome home;
        QVERIFY(FrameTableFiles::folder().startsWith(home.path()));
        const QString path = home.path() + QStringLiteral("/long.mp3");
        QVERIFY(ToneFiles::makeVbrMp3(path, 20.0));
        // Long enough to be worth keeping: the same audio many times over.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray once = f.readAll().mid(2000);
        f.close();
        QVERIFY(f.open(QIODevice::Append));
        while (f.size() < FrameTableFiles::WorthKeepingBytes)
            f.write(once);
        f.close();
        const QString key = FrameTableCache::keyFor(path);

        FrameTableCache::Table walked;
        {
            FrameTableCache first;
            first.request(key, path);
            QTRY_VERIFY(first.find(key));
            walked = first.find(key);
        }
        const std::shared_ptr<Mp3FrameScanner::FrameTable> kept = FrameTableFiles::read(key);
        QVERIFY(kept);
        QCOMPARE(kept->offsets, walked->offsets);
        QCOMPARE(kept->counts.audioFrames, walked->counts.audioFrames);
        QCOMPARE(kept->step, walked->step);
        QVERIFY(!FrameTableFiles::read(key + QLatin1Char('x')));

        // A later run: the kept table answers, so no walk is needed; a
        // changed table file would show in the counts.
        Mp3FrameScanner::FrameTable marked = *kept;
        marked.counts.hasFrameCountHeader = !marked.counts.hasFrameCountHeader;
        QVERIFY(FrameTableFiles::write(key, marked));
        {
            FrameTableCache later;
            later.request(key, path);
            QTRY_VERIFY(later.find(key));
            QCOMPARE(later.find(key)->counts.hasFrameCountHeader, marked.counts.hasFrameCountHeader);
        }

        // A damaged table file is walked anew.
        const QDir dir(FrameTableFiles::folder());
        const QStringList files = dir.entryList({QStringLiteral("*.table")});
        QCOMPARE(files.size(), 1);
        QFile table(dir.filePath(files.first()));
        QVERIFY(table.resize(table.size() - 5));
        QVERIFY(!FrameTableFiles::read(key));
        {
            FrameTableCache again;
            again.request(key, path);
            QTRY_VERIFY(again.find(key));
            QCOMPARE(again.find(key)->offsets, walked->offsets);
            QCOMPARE(again.find(key)->counts.hasFrameCountHeader, walked->counts.hasFrameCountHeader);
        }
    }
};

QTEST_GUILESS_MAIN(TestFrameTableCache)
#include "test_frametablecache.moc"
