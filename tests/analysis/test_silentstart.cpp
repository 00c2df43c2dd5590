/*
 * Checks SilentStart's search for where sound begins in interleaved float frames, and its
 * judgement of whether a lead is silent, against frames that build() makes from a script.
 * firstSound accepts any frame from the expected start up to, but not including, one block after
 * it. silentLead runs each script at three rates, so the rule has to hold in milliseconds rather
 * than in frames. A Scanner fed the same frames in random-sized buffers must return the frame the
 * one-shot call returns. The rule's millisecond constants are also checked as frame counts.
 */
#include "SilenceRule.h"
#include "SilentStart.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// Where a section's sound begins, on frames built from a small script:
// "silence:800 sine:-20:500" is 800 ms of digital silence, then 500 ms of a
// 440 Hz sine at -20 dBFS RMS. Other pieces: noise:DB:MS (white noise at that
// RMS), click:MS (one full-scale sample, then silence to MS), right:DB:MS (a
// sine on the last channel only).
class TestSilentStart : public QObject
{
    Q_OBJECT

private:
    // Samples are interleaved: frame i, channel c sits at samples[i * channels + c].
    struct Frames
    {
        std::vector<float> samples;
        int channels;
        int rate;
        // Integer division, so a trailing partial frame would not count; build() only ever writes
        // whole frames.
        qint64 count() const { return qint64(samples.size()) / channels; }
    };

    // Each piece lasts (last field) * rate / 1000 frames, truncated. For example, sine:-20:500 at
    // 44100 Hz gives 22050 frames with RMS 10^(-20/20) = 0.1 and a peak of 0.1 * sqrt 2 ≈ 0.141.
    static Frames build(const QString &script, int channels, int rate)
    {
        Frames f {{}, channels, rate};
        // The fixed seed makes the noise pieces identical on every run.
        QRandomGenerator random(7);
        for (const QString &piece : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList p = piece.split(QLatin1Char(':'));
            // The duration is always the last field, so "silence:800" and "noise:-60:1200" both
            // read their milliseconds from it.
            const qint64 frames = qint64(p.last().toDouble() * rate / 1000.0);
            // Only three-field pieces carry a level; silence and click get 0, and click writes its
            // own 1.0.
            const double rms = p.size() == 3 ? std::pow(10.0, p[1].toDouble() / 20.0) : 0.0;
            for (qint64 i = 0; i < frames; ++i) {
                double x = 0.0;
                // i restarts at 0 for each piece, so every sine begins at phase zero.
                if (p[0] == QLatin1String("sine") || p[0] == QLatin1String("right"))
                    x = rms * std::sqrt(2.0) * std::sin(2.0 * M_PI * 440.0 * double(i) / rate);
                else if (p[0] == QLatin1String("noise"))
                    x = rms * std::sqrt(3.0) * (2.0 * random.generateDouble() - 1.0); // uniform: RMS = a / sqrt 3
                else if (p[0] == QLatin1String("click"))
                    x = i == 0 ? 1.0 : 0.0;
                // "right" writes zeros on all channels except the last; in mono the last channel
                // is the only one, so it acts like "sine".
                for (int c = 0; c < channels; ++c)
                    f.samples.push_back(p[0] == QLatin1String("right") && c != channels - 1 ? 0.0f : float(x));
            }
        }
        return f;
    }

    // Truncates exactly as build() does, so an expected boundary lands on the same frame: ms(800,
    // 44100) = 35280.
    static qint64 ms(double milliseconds, int rate) { return qint64(milliseconds * rate / 1000.0); }

private slots:
    void firstSound_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        // Where the sound begins in ms; -1 for none.
        QTest::addColumn<double>("expected");
        QTest::newRow("digital silence, then music") << "silence:800 sine:-20:500" << 2 << 44100 << 800.0;
        QTest::newRow("quiet music (-40 dBFS) from the start") << "sine:-40:1000" << 2 << 44100 << 0.0;
        QTest::newRow("noise floor (-60 dBFS), then music") << "noise:-60:1200 sine:-30:500" << 2 << 44100 << 1200.0;
        // This row and the next put the detection threshold between -51 and -49 dBFS, 1 dB either
        // side.
        QTest::newRow("just above the threshold (-49 dBFS)") << "silence:300 sine:-49:500" << 2 << 48000 << 300.0;
        QTest::newRow("just below the threshold (-51 dBFS)") << "silence:300 sine:-51:500" << 2 << 48000 << -1.0;
        // The single full-scale sample at frame 0 must be ignored; the answer is 600 ms, where the
        // sine starts.
        QTest::newRow("a lone click is not sound") << "click:600 sine:-20:300" << 2 << 44100 << 600.0;
        // The 40 ms burst at 100 ms is too short to count, so sound begins at 100 + 40 + 560 = 700
        // ms.
        QTest::newRow("40 ms of sound is not sound") << "silence:100 sine:-20:40 silence:560 sine:-20:300" << 2
                                                     << 44100 << 700.0;
        // The 60 ms burst counts, so between them these two rows set the required run of sound
        // above 40 ms and at most 60 ms.
        QTest::newRow("60 ms of sound is sound") << "silence:100 sine:-20:60 silence:540 sine:-20:300" << 2 << 44100
                                                 << 100.0;
        QTest::newRow("mono at 11025 Hz") << "silence:450 sine:-30:300" << 1 << 11025 << 450.0;
        QTest::newRow("six channels, sound on the last alone") << "silence:250 right:-30:300" << 6 << 48000 << 250.0;
        QTest::newRow("silence to the end") << "silence:2000" << 2 << 44100 << -1.0;
        // Sound exists here, but the run is cut off by the end of the frames before it is long
        // enough.
        QTest::newRow("sound in the last 40 ms only") << "silence:960 sine:-20:40" << 2 << 44100 << -1.0;
        // The empty script gives zero frames and a count of 0.
        QTest::newRow("no frames at all") << "" << 2 << 44100 << -1.0;
    }

    // Never before the sound, and within a block of where it begins (the
    // first sample reaching the threshold's amplitude).
    void firstSound()
    {
        QFETCH(QString, script);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(double, expected);
        const Frames f = build(script, channels, rate);
        const qint64 found = SilentStart::firstSound(f.samples.data(), f.count(), channels, rate);
        if (expected < 0) {
            QCOMPARE(found, qint64(-1));
            return;
        }
        // For 800 ms at 44100 Hz the accepted range is [35280, 35280 + blockFrames(44100)) =
        // [35280, 35721).
        QVERIFY2(found >= ms(expected, rate), qPrintable(QStringLiteral("found frame %1").arg(found)));
        QVERIFY2(found < ms(expected, rate) + SilentStart::blockFrames(rate), qPrintable(QStringLiteral("found frame %1").arg(found)));
    }

    void silentLead_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("silent");
        QTest::newRow("digital silence") << "silence:1000" << true;
        QTest::newRow("noise floor at -60 dBFS") << "noise:-60:1000" << true;
        QTest::newRow("quiet music at -40 dBFS") << "sine:-40:1000" << false;
        QTest::newRow("quiet noise at -45 dBFS") << "noise:-45:1000" << false;
        // Together with the next row, this places the end of the lead between 240 and 250 ms.
        QTest::newRow("sound from 240 ms") << "silence:240 sine:-20:500" << false;
        QTest::newRow("sound from 250 ms") << "silence:250 sine:-20:500" << true;
        // A lone full-scale click inside the lead leaves it silent.
        QTest::newRow("a click in the lead") << "silence:100 click:400 sine:-20:500" << true;
        // Frames shorter than the lead still count as silent.
        QTest::newRow("only 100 ms given, silent") << "silence:100" << true;
        // No frames at all is not a silent lead.
        QTest::newRow("no frames at all") << "" << false;
    }

    void silentLead()
    {
        QFETCH(QString, script);
        QFETCH(bool, silent);
        for (int rate : {44100, 48000, 11025}) {
            const Frames f = build(script, 2, rate);
            QCOMPARE(SilentStart::isSilentLead(f.samples.data(), f.count(), 2, rate), silent);
        }
    }

    // Frames handed over in buffers of any size give the answer the frames
    // joined give, the run of sound straddling buffers included.
    void scannerAgreesWhateverTheBuffers()
    {
        // The script mixes a noise floor, a click, a 30 ms burst and a quiet sine, so a wrong
        // split of a block or a run across buffer joins would change the answer.
        const Frames f = build(QStringLiteral("noise:-60:700 click:300 sine:-20:30 silence:333 sine:-35:400"), 2, 44100);
        const qint64 whole = SilentStart::firstSound(f.samples.data(), f.count(), 2, 44100);
        QVERIFY(whole > 0);
        // The fixed seed keeps the twenty buffer layouts the same from run to run.
        QRandomGenerator random(11);
        for (int round = 0; round < 20; ++round) {
            SilentStart::Scanner scanner(2, 44100);
            qint64 at = 0, found = -1;
            // Feeding stops at the first non-negative answer, as a caller would stop.
            while (at < f.count() && found < 0) {
                // Buffers of 1 to 3000 frames, cut short at the end of the data.
                const qint64 n = std::min<qint64>(f.count() - at, 1 + random.bounded(3000));
                // The offset is at * 2 because there are two interleaved channels.
                found = scanner.feed(f.samples.data() + at * 2, n);
                at += n;
            }
            QCOMPARE(found, whole);
            // found() must still report the result after the last feed.
            QCOMPARE(scanner.found(), whole);
        }
    }

    // The numbers the rule is stated in, as frames.
    void framesOfTheRule()
    {
        // 441 frames at 44100 Hz is a 10 ms block.
        QCOMPARE(SilentStart::blockFrames(44100), qint64(441));
        QCOMPARE(SilentStart::leadFrames(48000), qint64(48000 * SilenceRule::LeadMilliseconds / 1000));
        // The sound length equals frames per block times SoundMilliseconds / 10 blocks.
        QCOMPARE(SilentStart::soundFrames(44100), qint64(441 * SilenceRule::SoundMilliseconds / 10));
    }
};

QTEST_GUILESS_MAIN(TestSilentStart)
#include "test_silentstart.moc"
