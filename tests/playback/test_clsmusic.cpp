#include "OutputStream.h"
#include "VolumeScale.h"
#include "clsMusic.h"
#include "support/AudioCapture.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <mutex>

namespace {

// The tones are made at amplitude 0.3.
constexpr double TonePeak = 0.3;

// A fake output that plays in real time and keeps the loudest sample of
// each channel it was handed since the last reset.
class SinkProbe
{
public:
    SinkProbe()
    {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        m_sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(m_sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(m_sink, "handoff", G_CALLBACK(&SinkProbe::onHandoff), this);
    }

    // For the player, which takes it over.
    GstElement *element() const { return m_sink; }

    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffers = 0;
        m_left = m_right = 0.0;
    }
    // Frames handed over in all, and their rate (0 before the first).
    qint64 frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    int rate() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rate;
    }
    int buffers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_buffers;
    }
    double left() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_left;
    }
    double right() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_right;
    }

private:
    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *pad, gpointer self)
    {
        static_cast<SinkProbe *>(self)->measure(buffer, pad);
    }

    void measure(GstBuffer *buffer, GstPad *pad)
    {
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            return;
        GstAudioInfo info;
        const bool known = gst_audio_info_from_caps(&info, caps);
        gst_caps_unref(caps);
        if (!known || GST_AUDIO_INFO_CHANNELS(&info) != 2)
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        double left = 0.0, right = 0.0;
        const GstAudioFormat format = GST_AUDIO_INFO_FORMAT(&info);
        if (format == GST_AUDIO_FORMAT_F32LE) {
            const auto *s = reinterpret_cast<const float *>(map.data);
            for (gsize i = 0; i + 1 < map.size / sizeof(float); i += 2) {
                left = qMax(left, double(qAbs(s[i])));
                right = qMax(right, double(qAbs(s[i + 1])));
            }
        } else if (format == GST_AUDIO_FORMAT_S16LE) {
            const auto *s = reinterpret_cast<const qint16 *>(map.data);
            for (gsize i = 0; i + 1 < map.size / sizeof(qint16); i += 2) {
                left = qMax(left, qAbs(s[i]) / 32768.0);
                right = qMax(right, qAbs(s[i + 1]) / 32768.0);
            }
        }
        gst_buffer_unmap(buffer, &map);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames += qint64(map.size) / (2 * GST_AUDIO_INFO_BPS(&info));
        m_rate = GST_AUDIO_INFO_RATE(&info);
        ++m_buffers;
        m_left = qMax(m_left, left);
        m_right = qMax(m_right, right);
    }

    GstElement *m_sink = nullptr;
    mutable std::mutex m_mutex;
    int m_buffers = 0;
    qint64 m_frames = 0;
    int m_rate = 0;
    double m_left = 0.0;
    double m_right = 0.0;
};

}

class TestClsMusic : public QObject
{
    Q_OBJECT

private:
    QString file(const char *name) const { return m_home->path() + QLatin1Char('/') + QLatin1String(name); }
    // Waits until the player's position passed the given value.
    static bool playsPast(const clsMusic &player, double seconds)
    {
        return QTest::qWaitFor([&] { return player.Position() > seconds; }, 5000);
    }
    // Loads run in the background: gives the file and waits until it is in.
    static bool load(clsMusic &player, const QString &path)
    {
        player.setFileName(path);
        return QTest::qWaitFor([&] { return !player.isLoading(); }, 10000);
    }
    // Loads the file, plays it from `from` and waits until `heard` seconds
    // more are heard.
    static bool playFrom(clsMusic &player, const QString &path, double from, double heard = 0.2)
    {
        if (!load(player, path))
            return false;
        player.setPosition(from);
        player.Play();
        return playsPast(player, from + heard);
    }
    // A pause or stop fades out what is queued in front of the output and
    // drains it: waits until that end has been played out and the output
    // rests. Nothing more reaches it until the next stream.
    static bool drained(const CaptureSink &output, int streams)
    {
        return QTest::qWaitFor([&] { return output.ends() >= streams && !output.playing(); }, 5000);
    }
    // Seconds of sound the output has been handed in its stream k.
    static double heard(const CaptureSink &output, int k)
    {
        const std::vector<CaptureSink::Stream> streams = output.streams();
        return size_t(k) < streams.size() && output.rate() > 0 ? double(streams[size_t(k)].frames) / output.rate()
                                                               : 0.0;
    }

    std::unique_ptr<TestHome> m_home;
    double m_bareExact = 0.0;

private slots:
    void initTestCase()
    {
        // Never to the speakers, also when run outside the test driver.
        if (qEnvironmentVariableIsEmpty("TESSALOOP_AUDIO_SINK"))
            qputenv("TESSALOOP_AUDIO_SINK", "fakesink sync=true");
        m_home = std::make_unique<TestHome>();
        QVERIFY(ToneFiles::makeMp3(file("cbr30.mp3"), 30.0));
        QVERIFY(ToneFiles::makeVbrMp3(file("vbr30.mp3"), 30.0, 523));
        QVERIFY(ToneFiles::makeMp3(file("short6.mp3"), 6.0, 660));

        // The VBR file without its Xing header: the encoder's frame count
        // gives its exact length, which players only estimate.
        QFile vbr(file("vbr30.mp3"));
        QVERIFY(vbr.open(QIODevice::ReadOnly));
        const QByteArray bytes = vbr.readAll();
        const qint64 frames = ToneFiles::xingFrameCount(bytes);
        QVERIFY(frames > 0);
        m_bareExact = frames * 1152.0 / 44100.0;
        const QByteArray bareBytes = ToneFiles::withoutHeaderFrame(bytes);
        QVERIFY(!bareBytes.isEmpty());
        QFile bare(file("bare30.mp3"));
        QVERIFY(bare.open(QIODevice::WriteOnly));
        bare.write(bareBytes);
        bare.close();

        QFile corrupt(file("corrupt.mp3"));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        QRandomGenerator noise(42);
        QByteArray junk(64 * 1024, Qt::Uninitialized);
        for (char &c : junk)
            c = char(noise.generate() & 0xFF);
        corrupt.write(junk);
        corrupt.close();
        QFile empty(file("empty.mp3"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(file("text.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("These are notes about a song, not a song.\n");
        text.close();
        // An ID3v2 tag and nothing after it; and a good file behind a tag
        // header that claims 256 MB, more than the file holds.
        const auto id3Header = [](quint32 size) {
            QByteArray h("ID3\x03\x00\x00", 6);
            for (int shift : {21, 14, 7, 0})
                h += char((size >> shift) & 0x7F);
            return h;
        };
        QFile tagOnly(file("tagonly.mp3"));
        QVERIFY(tagOnly.open(QIODevice::WriteOnly));
        tagOnly.write(id3Header(4096) + QByteArray(4096, '\0'));
        tagOnly.close();
        QFile cbr(file("cbr30.mp3"));
        QVERIFY(cbr.open(QIODevice::ReadOnly));
        QFile overlong(file("overlongtag.mp3"));
        QVERIFY(overlong.open(QIODevice::WriteOnly));
        overlong.write(id3Header(256 * 1024 * 1024 - 1) + cbr.readAll());
        overlong.close();
    }

    void loadReportsTheStream_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasAudio");
        QTest::addColumn<double>("length"); // nominal; the encoder adds a few frames

        QTest::newRow("constant bitrate") << "cbr30.mp3" << true << 30.0;
        QTest::newRow("variable bitrate with Xing header") << "vbr30.mp3" << true << 30.0;
        QTest::newRow("variable bitrate without header") << "bare30.mp3" << true << 30.0;
        QTest::newRow("short") << "short6.mp3" << true << 6.0;
        QTest::newRow("corrupt") << "corrupt.mp3" << false << 0.0;
        QTest::newRow("empty") << "empty.mp3" << false << 0.0;
        QTest::newRow("text named .mp3") << "text.mp3" << false << 0.0;
        QTest::newRow("missing") << "missing.mp3" << false << 0.0;
        QTest::newRow("ID3 tag and no audio") << "tagonly.mp3" << false << 0.0;
        QTest::newRow("tag claiming 256 MB before a good file") << "overlongtag.mp3" << false << 0.0;
    }

    void loadReportsTheStream()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasAudio);
        QFETCH(double, length);

        clsMusic player;
        const QString path = file(name.toLatin1().constData());
        player.setFileName(path);
        QCOMPARE(player.fileName(), path);
        QVERIFY(QTest::qWaitFor([&] { return !player.isLoading(); }, 10000));

        QCOMPARE(player.fileName(), path);
        QCOMPARE(player.isUnplayable(), !hasAudio);
        QVERIFY2(qAbs(player.duration() - length) < 0.06, qPrintable(QString::number(player.duration())));
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.State(), int(Player::Stopped));
        QVERIFY(!player.hasEnded());
    }

    void durationOfAFileWithoutHeaderIsExact()
    {
        clsMusic player;
        QVERIFY(load(player, file("bare30.mp3")));
        QVERIFY(qAbs(player.duration() - m_bareExact) < 1e-6);
        // And stays so while it plays, when GStreamer's own estimate moves.
        player.setPosition(20.0);
        player.Play();
        QVERIFY(playsPast(player, 20.3));
        QVERIFY(qAbs(player.duration() - m_bareExact) < 1e-6);
    }

    // A long file without a header is counted away from the window's
    // thread; the load does not wait for the count (it may end with an
    // estimate), and the exact length follows once the count is done. The
    // next load of it has the count at once.
    void durationOfALongFileWithoutHeaderArrivesExact()
    {
        QFile bare(file("bare30.mp3"));
        QVERIFY(bare.open(QIODevice::ReadOnly));
        const QByteArray chunk = bare.readAll();
        QByteArray bytes;
        int copies = 0;
        for (; bytes.size() < 5 * 1024 * 1024; ++copies)
            bytes += chunk;
        QFile longFile(file("bare-long.mp3"));
        QVERIFY(longFile.open(QIODevice::WriteOnly));
        QCOMPARE(longFile.write(bytes), bytes.size());
        longFile.close();
        const double exact = copies * m_bareExact;

        clsMusic player;
        player.setFileName(file("bare-long.mp3"));
        QCOMPARE(player.duration(), 0.0); // not loaded yet: the window never waits
        QVERIFY(QTest::qWaitFor([&] { return !player.isLoading(); }, 10000));
        QVERIFY(!player.isUnplayable());
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.duration() - exact) < 1e-6, qPrintable(QString::number(player.duration())),
                                  10000);
        QVERIFY(load(player, file("bare-long.mp3")));
        QVERIFY(qAbs(player.duration() - exact) < 1e-6);
    }

    void seekClamps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("expected"); // < 0: the duration

        for (const char *name : {"cbr30.mp3", "bare30.mp3"}) {
            for (bool playing : {false, true}) {
                const QString tag =
                    QStringLiteral("%1, %2, ").arg(QLatin1String(name), playing ? "playing" : "stopped");
                QTest::newRow(qPrintable(tag + "before the start")) << name << playing << -3.0 << 0.0;
                QTest::newRow(qPrintable(tag + "inside")) << name << playing << 12.5 << 12.5;
                QTest::newRow(qPrintable(tag + "past the end")) << name << playing << 40.0 << -1.0;
            }
        }
    }

    void seekClamps()
    {
        QFETCH(QString, name);
        QFETCH(bool, playing);
        QFETCH(double, target);
        QFETCH(double, expected);

        CaptureSink output(true);
        clsMusic player(output.element());
        QVERIFY(load(player, file(name.toLatin1().constData())));
        if (expected < 0)
            expected = player.duration();
        if (playing) {
            player.Play();
            QVERIFY(playsPast(player, 0.2));
        }
        // A playing file goes on from the new position while the seek is
        // made and the position read (slow under the sanitizers): by as much
        // as the output played meanwhile.
        const qsizetype before = output.frames();
        player.setPosition(target);
        const double position = player.Position();
        const double goneOn = playing ? double(output.frames() - before) / output.rate() : 0.0;
        QVERIFY2(position > expected - 0.05 && position < expected + 0.05 + goneOn,
                 qPrintable(QString::number(position)));
        QCOMPARE(player.State(), int(playing ? Player::Playing : Player::Stopped));
    }

    void stateFollowsTheCommands()
    {
        clsMusic player;
        QCOMPARE(player.State(), int(Player::Stopped));
        player.setFileName(file("cbr30.mp3"));
        QCOMPARE(player.State(), int(Player::Stopped));
        QVERIFY(QTest::qWaitFor([&] { return !player.isLoading(); }, 10000));
        QCOMPARE(player.State(), int(Player::Stopped));
        player.Play();
        QCOMPARE(player.State(), int(Player::Playing));
        player.Pause();
        QCOMPARE(player.State(), int(Player::Paused));
        player.StopPlaying();
        QCOMPARE(player.State(), int(Player::Stopped));
        player.Pause();
        QCOMPARE(player.State(), int(Player::Paused));
    }

    void resumeContinuesFromThePause()
    {
        CaptureSink output(true);
        clsMusic player(output.element());
        QVERIFY(playFrom(player, file("cbr30.mp3"), 8.0, 0.3));
        player.Pause();
        QVERIFY(drained(output, 1));
        // Paused where the sound stopped.
        const double paused = player.Position();
        QVERIFY2(qAbs(paused - (8.0 + heard(output, 0))) < 0.005, qPrintable(QString::number(paused)));
        QVERIFY(paused > 8.3);
        player.Play();
        QVERIFY(playsPast(player, paused + 0.1));
        player.Pause();
        QVERIFY(drained(output, 2));
        // Resumed from there: on by what the new stream played after its
        // lead of silence.
        const double lead = OutputStream::LeadMilliseconds / 1000.0;
        QVERIFY2(qAbs(player.Position() - (paused + heard(output, 1) - lead)) < 0.005,
                 qPrintable(QStringLiteral("%1 %2").arg(player.Position()).arg(heard(output, 1))));
    }

    void stopKeepsThePosition()
    {
        CaptureSink output(true);
        clsMusic player(output.element());
        QVERIFY(playFrom(player, file("bare30.mp3"), 10.0));
        player.StopPlaying();
        QCOMPARE(player.State(), int(Player::Stopped));
        QVERIFY(drained(output, 1));
        // Stopped where the sound stopped.
        const double stopped = player.Position();
        QVERIFY2(qAbs(stopped - (10.0 + heard(output, 0))) < 0.005, qPrintable(QString::number(stopped)));
        QVERIFY(stopped > 10.2);
        player.Play();
        QCOMPARE(player.State(), int(Player::Playing));
        QVERIFY(playsPast(player, stopped + 0.1));
        player.StopPlaying();
        QVERIFY(drained(output, 2));
        // Played on from there, as after a pause, in an output made anew
        // (without the lead of silence a resumed stream has).
        QVERIFY2(qAbs(player.Position() - (stopped + heard(output, 1))) < 0.005,
                 qPrintable(QStringLiteral("%1 %2").arg(player.Position()).arg(heard(output, 1))));
    }

    // An output that fails (a sound server gone) is asked again until it
    // opens, the section waiting where it was heard; a stop and a start
    // meanwhile start it afresh as well.
    void aFailedOutputComesBack_data()
    {
        QTest::addColumn<bool>("stopAndStart");
        QTest::newRow("waits for it") << false;
        QTest::newRow("stop and start") << true;
    }

    void aFailedOutputComesBack()
    {
        QFETCH(bool, stopAndStart);
        CaptureSink output(true);
        clsMusic player(output.element());
        QVERIFY(playFrom(player, file("cbr30.mp3"), 5.0));
        output.setDown(true);
        QTRY_VERIFY_WITH_TIMEOUT(player.outputWaiting(), 5000);
        const double waitedAt = player.Position();
        QCOMPARE(player.State(), int(Player::Playing));
        if (stopAndStart)
            player.StopPlaying();
        const qsizetype heard = output.frames();
        output.setDown(false);
        if (stopAndStart)
            player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(output.frames() > heard + 44100 / 5, 5000);
        QVERIFY(!player.outputWaiting());
        // On from where it was heard: the position is never ahead of what
        // the sink took since, so nothing was skipped while it waited.
        QVERIFY(playsPast(player, waitedAt + 0.1));
        const double on = player.Position() - waitedAt;
        const double heardSince = double(output.frames() - heard) / output.rate();
        QVERIFY2(on <= heardSince + 0.05, qPrintable(QStringLiteral("%1 %2").arg(on).arg(heardSince)));
    }

    // An output that stops taking frames without an error (a sound server
    // that no longer answers) is noticed by its heard position standing
    // still, and made again: the sound comes back by itself.
    void anOutputThatStandsStillIsMadeAgain()
    {
        CaptureSink output(true);
        clsMusic player(output.element());
        QVERIFY(playFrom(player, file("cbr30.mp3"), 5.0));
        output.stallOnce();
        // Held: nothing more reaches the sink for a while.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const qsizetype before = output.frames();
                QTest::qWait(300);
                return output.frames() == before;
            }(),
            5000);
        const qsizetype held = output.frames();
        QTRY_VERIFY_WITH_TIMEOUT(output.frames() > held + 44100 / 2, 10000);
        QCOMPARE(player.State(), int(Player::Playing));
    }

    void streamEndsAtTheSectionStop()
    {
        clsMusic player;
        int ends = 0;
        player.setEvents({[&] { ++ends; }, {}, {}});
        QVERIFY(load(player, file("vbr30.mp3")));
        player.setPosition(5.0);
        player.setStopPosition(5.6);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
        QVERIFY(player.hasEnded());
        QVERIFY2(qAbs(player.Position() - 5.6) < 0.1, qPrintable(QString::number(player.Position())));

        // A seek starts a new stretch of the stream, which plays on; the
        // end reported before stays the only one.
        player.setPosition(1.0);
        QVERIFY(!player.hasEnded());
        QVERIFY(playsPast(player, 1.2));
        QVERIFY(!player.hasEnded());
        QCOMPARE(ends, 1);
    }

    void playAtTheEndStartsAgain()
    {
        clsMusic player;
        int ends = 0;
        player.setEvents({[&] { ++ends; }, {}, {}});
        QVERIFY(load(player, file("short6.mp3")));
        player.setPosition(5.7);
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
        QVERIFY(player.hasEnded());
        player.Play();
        QVERIFY(!player.hasEnded());
        QVERIFY(QTest::qWaitFor([&] { return player.Position() > 0.05; }, 5000));
        QVERIFY(player.Position() < 3.0);
    }

    void volumeClamps_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");

        QTest::newRow("5") << 5 << 0;
        QTest::newRow("-10001") << -10001 << -10000;
        QTest::newRow("-10000") << -10000 << -10000;
        QTest::newRow("-500") << -500 << -500;
    }

    void volumeClamps()
    {
        QFETCH(int, value);
        QFETCH(int, stored);

        clsMusic player;
        QVERIFY(load(player, file("short6.mp3")));
        for (int round = 0; round < 2; ++round) {
            player.setVolume(value);
            QCOMPARE(player.Volume(), stored);
            // Kept for the next file.
            QVERIFY(load(player, file("cbr30.mp3")));
        }
    }

    void volumeToAmplitude_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("silence") << -10000 << 0.0;
        QTest::newRow("full") << 0 << 1.0;
        QTest::newRow("-20 dB") << -2000 << 0.1;
        QTest::newRow("-6 dB") << -600 << 0.501187;
        QTest::newRow("-99.9 dB") << -9990 << 1.011579e-5;
    }

    void volumeToAmplitude()
    {
        QFETCH(int, volume);
        QFETCH(double, amplitude);
        QVERIFY(qAbs(amplitudeOfVolume(volume) - amplitude) <= 1e-6 * amplitude);
    }

    void volumeReachesTheOutput()
    {
        SinkProbe probe;
        clsMusic player(probe.element());
        // Measured once a quarter second of the stream has played since the
        // change: what was decoded before it has been heard by then.
        const auto measure = [&] {
            const qint64 changedAt = probe.frames();
            if (!QTest::qWaitFor([&] { return probe.rate() > 0 && probe.frames() >= changedAt + probe.rate() / 4; },
                                 5000))
                return false;
            probe.reset();
            return QTest::qWaitFor([&] { return probe.buffers() >= 8; }, 5000);
        };

        // Given before any file, applied to the first and kept for the next.
        player.setVolume(-2000);
        for (const char *name : {"cbr30.mp3", "short6.mp3"}) {
            QVERIFY(load(player, file(name)));
            player.Play();
            QVERIFY(measure());
            QVERIFY2(qAbs(probe.left() - TonePeak * 0.1) < TonePeak * 0.02, qPrintable(QString::number(probe.left())));
            QVERIFY2(qAbs(probe.right() - TonePeak * 0.1) < TonePeak * 0.02,
                     qPrintable(QString::number(probe.right())));
        }

        player.setVolume(0);
        QVERIFY(measure());
        QVERIFY2(qAbs(probe.left() - TonePeak) < TonePeak * 0.1, qPrintable(QString::number(probe.left())));
        QVERIFY2(qAbs(probe.right() - TonePeak) < TonePeak * 0.1, qPrintable(QString::number(probe.right())));

        player.setVolume(-10000);
        QVERIFY(measure());
        QVERIFY(probe.right() < 1e-6);
    }

    void commandsBeforeAnyLoadDoNothing()
    {
        clsMusic player;
        player.Play();
        player.Pause();
        player.StopPlaying();
        player.setPosition(3.0);
        player.setStopPosition(4.0);
        QVERIFY(player.fileName().isEmpty());
        QCOMPARE(player.State(), int(Player::Stopped));
        QCOMPARE(player.Position(), 0.0);
        QCOMPARE(player.duration(), 0.0);
    }

    void loadAfterAFailedLoadWorks()
    {
        clsMusic player;
        QVERIFY(load(player, file("cbr30.mp3")));
        player.Play();
        QVERIFY(playsPast(player, 0.1));
        for (const char *bad : {"corrupt.mp3", "text.mp3", "missing.mp3"}) {
            QVERIFY(load(player, file(bad)));
            QVERIFY(player.isUnplayable());
            player.Play();
            QCOMPARE(player.State(), int(Player::Stopped));
            QCOMPARE(player.Position(), 0.0);

            QVERIFY(load(player, file("short6.mp3")));
            QVERIFY(!player.isUnplayable());
            QVERIFY(qAbs(player.duration() - 6.0) < 0.06);
            player.setPosition(2.0);
            player.Play();
            QVERIFY(playsPast(player, 2.1));
        }
    }

    // Audio only: a file with video plays its sound.
    void aFileWithVideoPlaysItsSound()
    {
        const QString path = file("clip.ogg");
        QProcess launch;
        launch.start(QStringLiteral("gst-launch-1.0"),
                     QStringLiteral("-q oggmux name=mux ! filesink location=%1 "
                                    "videotestsrc num-buffers=50 ! "
                                    "video/x-raw,width=320,height=240,framerate=25/1 ! theoraenc ! mux. "
                                    "audiotestsrc num-buffers=86 ! audioconvert ! vorbisenc ! mux.")
                         .arg(path)
                         .split(QLatin1Char(' ')));
        if (!launch.waitForFinished(30000) || launch.exitCode() != 0 || !QFile::exists(path))
            QSKIP("gst-launch-1.0 could not make a video file here");

        clsMusic player;
        QVERIFY(load(player, path));
        QVERIFY(!player.isUnplayable());
        QVERIFY(qAbs(player.duration() - 2.0) < 0.1);
        player.Play();
        QVERIFY(playsPast(player, 0.2));
    }
};

QTEST_GUILESS_MAIN(TestClsMusic)
#include "test_clsmusic.moc"
