// The formats beside MP3: the length each container states is the length a
// full decode gives, and a section started inside a file starts on the
// right sample, as for MP3.

#include "OutputCapture.h"
#include "RaisedCosineFade.h"
#include "clsMusic.h"
#include "formats/AudioFileLength.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <memory>

namespace {

constexpr double FileSeconds = 40.0;
// Stereo values compared from the start of the section.
constexpr qsizetype Compared = 2 * 16384;

struct Decoded
{
    std::vector<qint16> samples;
    qint64 frames = 0;
    int rate = 0;
};

// The whole file through the player from its start, as the output gets it.
Decoded decodeWhole(const QString &path)
{
    // Outlives the player, which hands it buffers until it is gone.
    const auto outputOwned = std::make_unique<OutputCapture>();
    auto *output = outputOwned.get();
    clsMusic player(output->element());
    output->start(qsizetype(2 * 200000 * FileSeconds));
    player.setFileName(path);
    player.Play();
    if (!QTest::qWaitFor([&] { return player.hasEnded(); }, 60000))
        return {};
    // The section ends when its last frames are handed to the output, which
    // passes them on to the sink on a thread of its own: wait until nothing
    // more comes.
    qint64 frames = -1;
    QElapsedTimer still;
    if (!QTest::qWaitFor(
            [&] {
                if (output->frames() != frames) {
                    frames = output->frames();
                    still.start();
                }
                return still.elapsed() >= 500;
            },
            30000))
        return {};
    return {output->samples(), output->frames(), output->rate()};
}

}

class TestFormats : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QHash<QString, Decoded> m_whole;

    QString file(const QString &name) const { return m_home->path() + QLatin1Char('/') + name; }

    const Decoded &whole(const QString &name)
    {
        if (!m_whole.contains(name))
            m_whole.insert(name, decodeWhole(file(name)));
        return m_whole[name];
    }

    static void formats()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("FLAC") << "sweep.flac" << true;
        QTest::newRow("Ogg Vorbis") << "sweep.ogg" << false;
        QTest::newRow("Opus") << "sweep.opus" << false;
        QTest::newRow("AAC in MP4") << "sweep.m4a" << false;
        QTest::newRow("WAV") << "sweep.wav" << true;
        QTest::newRow("AIFF") << "sweep.aiff" << true;
        QTest::newRow("WavPack") << "sweep.wv" << true;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        for (const char *name : {"sweep.flac", "sweep.ogg", "sweep.opus", "sweep.m4a", "sweep.wav", "sweep.aiff",
                                 "sweep.wv"})
            QVERIFY2(ToneFiles::makeSweep(file(QLatin1String(name)), FileSeconds), name);
    }

    void theStatedLengthIsTheDecodedLength_data() { formats(); }

    void theStatedLengthIsTheDecodedLength()
    {
        QFETCH(QString, name);
        QFETCH(bool, lossless);
        const ExactLength length = AudioFileLength::probeFile(file(name));
        QVERIFY(length.known());
        const Decoded &decoded = whole(name);
        QCOMPARE(length.sampleRate, decoded.rate);
        QCOMPARE(length.samples, decoded.frames);
        // The lossless formats keep every sample the source had.
        if (lossless)
            QCOMPARE(length.samples, qint64(FileSeconds * 44100));

        clsMusic player(QStringLiteral("fakesink"));
        player.setFileName(file(name));
        // The file loads on a thread of its own.
        QTRY_VERIFY(!player.isLoading());
        QCOMPARE(player.duration(), length.seconds());
    }

    void otherFilesHaveNoStatedLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("fLaC is not enough");
        QTest::newRow("a RIFF that is no WAVE") << QByteArray("RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20);
        QTest::newRow("an Ogg page cut short") << QByteArray("OggS\0\x02", 6);
        QTest::newRow("an MP4 without moov") << QByteArray("\0\0\0\x10" "ftypM4A \0\0\0\0", 16);
        QTest::newRow("a WAV without data") << QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0"
                                                          "\x10\xB1\x02\0\x04\0\x10\0", 36);
    }

    void otherFilesHaveNoStatedLength()
    {
        QFETCH(QByteArray, bytes);
        const QString path = file(QStringLiteral("junk"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QVERIFY(!AudioFileLength::probeFile(path).known());
        QVERIFY(!AudioFileLength::probeFile(file(QStringLiteral("not there"))).known());
    }

    void sectionsStartOnTheTargetSample_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("start");
        // Where the comparison begins. Opus and AAC decoders are run from a
        // little before the start, so their sections are the file's from the
        // first sample; but within the first 0.2 s of an Opus stream a
        // section's first 100 ms still differ from the whole decode by a few
        // steps, once the decoder's start-of-stream handling is over.
        QTest::addColumn<int>("settleMs");
        // How far a value may lie from the whole decode's. The AAC encoder
        // fills quiet bands with noise the decoder draws from its own
        // generator, which starts afresh at a seek: a few steps of noise.
        // A start one sample early or late differs by hundreds on the sweep.
        QTest::addColumn<int>("tolerance");
        // FLAC and WavPack frames are found by the player (their parser is
        // handed the frame), the others' by GStreamer.
        QTest::addColumn<bool>("framesFound");
        const struct
        {
            const char *name;
            int settleMs;
            int tolerance;
            bool framesFound;
        } files[] = {{"sweep.flac", 0, 1, true}, {"sweep.ogg", 0, 1, false},  {"sweep.opus", 100, 1, false},
                     {"sweep.m4a", 0, 16, false}, {"sweep.wav", 0, 1, false},  {"sweep.aiff", 0, 1, false},
                     {"sweep.wv", 0, 1, true}};
        // Starts whose sample number is whole at 44.1 and 48 kHz; 17.77 s lies
        // between two points of a FLAC seek table (one each 10 s).
        for (const auto &f : files) {
            for (const double start : {0.2, 17.77, 33.3})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2 s").arg(QLatin1String(f.name)).arg(start)))
                    << f.name << start << f.settleMs << f.tolerance << f.framesFound;
        }
    }

    void sectionsStartOnTheTargetSample()
    {
        QFETCH(QString, name);
        QFETCH(double, start);
        QFETCH(int, settleMs);
        QFETCH(int, tolerance);
        QFETCH(bool, framesFound);
        const Decoded &decoded = whole(name);
        const qsizetype first = 2 * qsizetype(std::llround(start * decoded.rate));
        QVERIFY(qsizetype(decoded.samples.size()) >= first + Compared);

        // Outlives the player, which hands it buffers until it is gone.
        const auto outputOwned = std::make_unique<OutputCapture>();
        auto *output = outputOwned.get();
        clsMusic player(output->element());
        player.setFileName(file(name));
        output->start(Compared);
        player.setPosition(start);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(output->full(), 20000);
        // Past the first frames the decoder began on the frame found.
        if (start > 1.0)
            QCOMPARE(player.lastStartUsedFramePositions(), framesFound);

        // A decoder may round a value one step apart from the whole decode.
        // The section fades in over its first frames: there it holds the
        // file's samples times the fade's gain.
        const std::vector<qint16> section = output->samples();
        const qint64 fade = RaisedCosineFade::frames(decoded.rate);
        for (qsizetype i = 2 * qsizetype(settleMs) * decoded.rate / 1000; i < Compared; ++i) {
            const double expected = decoded.samples[size_t(first + i)] * RaisedCosineFade::gain(i / 2, fade);
            if (qAbs(section[size_t(i)] - expected) > tolerance + (i / 2 < fade ? 1 : 0))
                QFAIL(qPrintable(QStringLiteral("sample %1 of the section is %2, the file holds %3 there")
                                     .arg(i / 2)
                                     .arg(section[size_t(i)])
                                     .arg(expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
