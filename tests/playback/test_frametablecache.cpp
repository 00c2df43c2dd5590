// Frame tables are found again only for the same file unchanged: a table
// kept for a file that was rewritten since would send starts to wrong bytes.

#include "FrameTableCache.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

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
};

QTEST_GUILESS_MAIN(TestFrameTableCache)
#include "test_frametablecache.moc"
