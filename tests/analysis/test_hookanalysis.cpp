#include "HookAnalysis.h"
#include "HookFinder.h"
#include "LowRateDecoder.h"
#include "SongMaker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

// The hook of one song of known structure (some two minutes), from its
// samples and from its MP3; files the analysis must refuse or give up.
class TestHookAnalysis : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SongMaker::Song m_song;
    QString m_mp3;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every start inside a chorus, and every chorus heard from one.
    void verifyHook(const Hook &hook) const
    {
        QVERIFY(hook.found());
        QVERIFY(std::is_sorted(hook.starts.begin(), hook.starts.end()));
        for (double start : hook.starts)
            QVERIFY2(m_song.inChorus(start),
                     qPrintable(QStringLiteral("%1 s lies outside the choruses: %2")
                                    .arg(start)
                                    .arg(SongMaker::describe(m_song))));
        for (const SongMaker::Section &chorus : m_song.choruses())
            QVERIFY2(std::any_of(hook.starts.begin(), hook.starts.end(),
                                 [&](double s) { return s >= chorus.start && s < chorus.end; }),
                     qPrintable(QStringLiteral("no start in the chorus at %1 s").arg(chorus.start)));
        QVERIFY(hook.confidence > 0.0 && hook.confidence <= 1.0);
    }

    static bool writeSilence(const QString &file, double seconds, int rate)
    {
        return SongMaker::writeWav(file, std::vector<float>(size_t(seconds * rate), 0.0f), rate);
    }

    // Threads of this process running at the given nice value, but this one.
    static int threadsAtNice(int nice)
    {
        int count = 0;
        const QString own = QString::number(gettid());
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (task == own)
                continue;
            QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The fields after the command's closing parenthesis; nice is the 19th field.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 16 && fields[16].toInt() == nice)
                ++count;
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_song = SongMaker::plan(2, 120.0);
        m_mp3 = path(QStringLiteral("song.mp3"));
        QVERIFY2(SongMaker::writeMp3(m_song, m_mp3), "lame could not encode the song");
    }

    void findsTheChorusInSamples()
    {
        const std::vector<float> samples = SongMaker::render(m_song, 11025);
        verifyHook(HookFinder::find(samples.data(), qsizetype(samples.size()), 11025));
    }

    void findsTheChorusInTheMp3()
    {
        const HookAnalysis::Result r = HookAnalysis::analyseFile(m_mp3);
        QCOMPARE(r.status, HookAnalysis::Result::Status::Found);
        QVERIFY(r.error.isEmpty());
        QVERIFY2(std::fabs(r.seconds - m_song.seconds) < 1.0, qPrintable(QString::number(r.seconds)));
        verifyHook(r.hook);
    }

    // Music without repetition, and silence, have no hook; they are not
    // failures.
    void noHookWithoutRepetition()
    {
        const QString silent = path(QStringLiteral("silent.wav"));
        QVERIFY(writeSilence(silent, 60.0, 22050));
        const HookAnalysis::Result r = HookAnalysis::analyseFile(silent);
        QCOMPARE(r.status, HookAnalysis::Result::Status::NoHook);
        QVERIFY(!r.hook.found());
        QVERIFY(std::fabs(r.seconds - 60.0) < 0.1);

        // Notes drawn at random never come back in the same order.
        std::vector<float> notes(size_t(11025 * 90));
        QRandomGenerator random(5);
        double hz = 440.0, phase = 0.0;
        for (size_t i = 0; i < notes.size(); ++i) {
            if (i % 4410 == 0)
                hz = 220.0 * std::pow(2.0, random.bounded(24) / 12.0);
            phase += 2.0 * M_PI * hz / 11025.0;
            notes[i] = float(0.3 * std::sin(phase));
        }
        QVERIFY(!HookFinder::find(notes.data(), qsizetype(notes.size()), 11025).found());
    }

    // Past twenty minutes nothing is decoded: the length the file states is
    // enough.
    void noHookPastTwentyMinutes()
    {
        const QString longFile = path(QStringLiteral("long.wav"));
        QVERIFY(writeSilence(longFile, HookFinder::LongestSeconds + 5.0, 2000));
        const HookAnalysis::Result r = HookAnalysis::analyseFile(longFile);
        QCOMPARE(r.status, HookAnalysis::Result::Status::TooLong);
        QVERIFY(!r.hook.found());
        QVERIFY(r.seconds > HookFinder::LongestSeconds);

        std::vector<float> samples(size_t(HookFinder::LongestSeconds + 1.0) * 100, 0.0f);
        QVERIFY(!HookFinder::find(samples.data(), qsizetype(samples.size()), 100).found());
    }

    // The flag is read between blocks: set while the first block is handled,
    // no further block is decoded.
    void cancelledAnalysisReturnsPromptly()
    {
        std::atomic<bool> cancel {false};
        int blocks = 0;
        HookAnalysis::Options options;
        options.cancel = &cancel;
        options.progress = [&](double) {
            ++blocks;
            cancel = true;
        };
        const HookAnalysis::Result r = HookAnalysis::analyseFile(m_mp3, options);
        QCOMPARE(r.status, HookAnalysis::Result::Status::Cancelled);
        QCOMPARE(blocks, 1);
        QVERIFY(!r.hook.found());

        // Set before the call: nothing is opened.
        const HookAnalysis::Result before = HookAnalysis::analyseFile(path(QStringLiteral("missing.mp3")), options);
        QCOMPARE(before.status, HookAnalysis::Result::Status::Cancelled);
        QVERIFY(before.error.isEmpty());

        // From another thread, while the decode runs.
        std::atomic<bool> fromOutside {false};
        std::atomic<int> seen {0};
        HookAnalysis::Options outside;
        outside.cancel = &fromOutside;
        outside.progress = [&](double) { ++seen; };
        HookAnalysis::Result result;
        std::atomic<bool> done {false};
        std::thread worker([&] {
            result = HookAnalysis::analyseFile(m_mp3, outside);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(seen > 0 || done, 10000);
        fromOutside = true;
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        worker.join();
        // It may have finished before the flag was set.
        QVERIFY(result.status == HookAnalysis::Result::Status::Cancelled
                || result.status == HookAnalysis::Result::Status::Found);
    }

    void unreadableFileIsAnError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << "missing.mp3" << QByteArray();
        QTest::newRow("empty") << "empty.mp3" << QByteArray("");
        QTest::newRow("text named as MP3") << "text.mp3" << QByteArray("not music at all\n").repeated(200);
        QTest::newRow("truncated WAV header") << "short.wav" << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
        QTest::newRow("a folder") << "folder.mp3" << QByteArray();
    }

    void unreadableFileIsAnError()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = path(name);
        if (name.startsWith(QLatin1String("folder")))
            QVERIFY(QDir().mkpath(file));
        else if (!name.startsWith(QLatin1String("missing"))) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const HookAnalysis::Result r = HookAnalysis::analyseFile(file);
        QCOMPARE(r.status, HookAnalysis::Result::Status::Failed);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!r.hook.found());
    }

    // Mono at the low rate: a second of a 1 kHz tone comes back as 11,025
    // samples at the tone's level.
    void decodesMonoAtTheLowRate()
    {
        std::vector<float> tone(44100 * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
        const QString file = path(QStringLiteral("tone.wav"));
        QVERIFY(SongMaker::writeWav(file, tone, 44100));
        LowRateDecoder decoder(file);
        QVERIFY2(decoder.open(), qPrintable(decoder.error()));
        QVERIFY(std::fabs(decoder.durationSeconds() - 2.0) < 0.01);
        std::vector<float> all, block;
        while (decoder.read(block))
            all.insert(all.end(), block.begin(), block.end());
        QVERIFY2(decoder.error().isEmpty(), qPrintable(decoder.error()));
        QVERIFY2(std::abs(qint64(all.size()) - 2 * 11025) <= 16, qPrintable(QString::number(all.size())));
        double squares = 0.0;
        for (size_t i = 2000; i < all.size() - 2000; ++i)
            squares += double(all[i]) * all[i];
        const double rms = std::sqrt(squares / double(all.size() - 4000));
        QVERIFY2(std::fabs(rms - 0.5 / std::sqrt(2.0)) < 0.02, qPrintable(QString::number(rms)));
        QCOMPARE(decoder.samplesRead(), qint64(all.size()));
    }

    // The decode's threads run at the nice value of the thread that asked,
    // and are gone when it is done: no thread is left lowered behind it.
    void decodeRunsAtTheCallersPriority()
    {
        constexpr int Nice = 13;
        QCOMPARE(threadsAtNice(Nice), 0);
        int whileDecoding = -1, afterwards = -1;
        std::thread worker([&] {
            setpriority(PRIO_PROCESS, 0, Nice);
            {
                LowRateDecoder decoder(m_mp3);
                std::vector<float> block;
                if (decoder.open() && decoder.read(block))
                    whileDecoding = threadsAtNice(Nice);
            }
            afterwards = threadsAtNice(Nice);
        });
        worker.join();
        QVERIFY2(whileDecoding >= 1, qPrintable(QString::number(whileDecoding)));
        QCOMPARE(afterwards, 0);
    }
};

QTEST_GUILESS_MAIN(TestHookAnalysis)
#include "test_hookanalysis.moc"
