// What the listener is handed, recorded at the player's output (a fake sink
// that plays in real time): sections that follow each other join in one
// stream without a gap, each starts on its exact sample, and every cut fades
// in and out over the raised cosine, also at a pause, a stop and a Next.

#include "OutputStream.h"
#include "PlayList.h"
#include "RaisedCosineFade.h"
#include "SectionPlan.h"
#include "PlayerRig.h"
#include "support/AudioCapture.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// Float decodes of the same frames agree to far better than this; a frame
// early or late on the sweep differs by a hundred times more.
constexpr double Tolerance = 1e-4;

// Compares frames [at, at + n) of what was heard with frames from `first` of
// the file, each scaled by gain(i); the first mismatch, or -1.
qsizetype firstMismatch(const std::vector<float> &heard, qsizetype at, const std::vector<float> &file, qint64 first,
                        qint64 n, const std::function<double(qint64)> &gain)
{
    for (qint64 i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const size_t h = size_t(2 * (at + i) + c);
            const size_t f = size_t(2 * (first + i) + c);
            if (h >= heard.size() || f >= file.size())
                return i;
            if (qAbs(double(heard[h]) - double(file[f]) * gain(i)) > Tolerance)
                return i;
        }
    }
    return -1;
}

// Where a fade out of `fade` frames begins in what was heard, found from
// the first frame that differs (a fade's first frames differ too little to
// see): the frame at which the model with the fade there matches; -1 if none.
qsizetype fadeStart(const std::vector<float> &heard, qsizetype at, const std::vector<float> &file, qint64 first,
                    qsizetype differs, qint64 fade)
{
    for (qsizetype c = qMax<qsizetype>(0, differs - fade); c <= differs; ++c) {
        if (firstMismatch(heard, at + c, file, first + c, fade,
                          [&](qint64 i) { return RaisedCosineFade::gain(fade - 1 - i, fade); })
            < 0)
            return c;
    }
    return -1;
}

// Waits until the output has been handed all it will be: a stop or the end
// of the last section drains the stream, and once that end has reached the
// sink nothing more comes until a new stream starts.
bool drained(const CaptureSink &output, int streams = 1)
{
    return QTest::qWaitFor([&] { return output.ends() >= streams; }, 10000);
}

QString mismatch(qsizetype i, const char *what)
{
    return QStringLiteral("%1: frame %2 is not what it should be").arg(QLatin1String(what)).arg(i);
}

// The frame of the file holding the moment `seconds`: where a section that
// starts there begins, as the decoder trims to the nanosecond.
qint64 frameAt(double seconds, int rate)
{
    return qint64(std::floor(double(std::llround(seconds * 1e9)) * rate / 1e9));
}

// The length the player gives the file once loaded (0 if it never loads).
double lengthOf(const QString &path)
{
    clsMusic player(QStringLiteral("fakesink"));
    player.setFileName(path);
    if (!QTest::qWaitFor([&] { return !player.isLoading(); }, 10000))
        return 0.0;
    return player.duration();
}

double fadeIn(qint64 i, qint64 fade)
{
    return RaisedCosineFade::gain(i, fade);
}

double fadeOut(qint64 i, qint64 n, qint64 fade)
{
    return RaisedCosineFade::gain(n - 1 - i, fade);
}

}

class TestSectionSeams : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QStringList m_files;
    QList<double> m_durations;
    std::vector<std::vector<float>> m_whole;
    int m_rate = 0;
    qint64 m_fade = 0;

    int fileIndex(const QString &path) const { return int(m_files.indexOf(path)); }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        for (int seconds : {12, 13, 14}) {
            const QString path = m_home->path() + QStringLiteral("/sweep%1.mp3").arg(seconds);
            QVERIFY(ToneFiles::makeSweepMp3(path, seconds, QStringLiteral("128")));
            m_files.append(path);
            int rate = 0;
            m_whole.push_back(decodeWhole(path, &rate));
            QVERIFY(!m_whole.back().empty());
            m_rate = rate;
            m_durations.append(lengthOf(path));
            QVERIFY(m_durations.last() > 0.0);
        }
        m_fade = RaisedCosineFade::frames(m_rate);
    }

    void sectionsJoinWithoutAGap()
    {
        const QList<double> draws{0.25, 0.5, 0.75, 0.125, 0.625};
        CaptureSink output(true);
        PlayerRig rig(m_files, draws, QStringLiteral("1"), output.element());

        // In order from the first file; each start is drawn in turn.
        rig.sequencer.PlayTheFile(false, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.host.marked.size() >= 6, 20000);
        rig.player->StopPlaying();
        QVERIFY(drained(output));
        QVERIFY(rig.boxes.shown.isEmpty());
        // One stream: the output never rested between the sections.
        QCOMPARE(output.restarts(), 0);

        const std::vector<float> heard = output.samples();
        qsizetype at = 0;
        for (int k = 0; k < 5; ++k) {
            const int file = k % m_files.size();
            QCOMPARE(rig.host.marked[k], m_files[file]);
            const SectionPlan::Plan plan = SectionPlan::make(m_durations[file], draws[k], 1);
            const qint64 first = frameAt(plan.start, m_rate);
            const qint64 n = frameAt(plan.end, m_rate) - first;
            const qsizetype bad = firstMismatch(heard, at, m_whole[size_t(file)], first, n, [&](qint64 i) {
                return fadeIn(i, m_fade) * fadeOut(i, n, m_fade);
            });
            QVERIFY2(bad < 0, qPrintable(mismatch(bad, qPrintable(QStringLiteral("section %1").arg(k + 1)))));
            at += n;
        }
        // The seams hold no digital silence: a fade has no frame at exactly 0.
        QVERIFY2(longestSilence(heard) <= m_rate * 5 / 1000, qPrintable(QString::number(longestSilence(heard))));
    }

    // A section at another sample rate joins the stream as any other: the
    // sink keeps its rate and nothing of either section is lost at the seam.
    void aChangeOfRateIsASeamLikeAnyOther()
    {
        const QString other = m_home->path() + QStringLiteral("/sweep48k.mp3");
        QVERIFY(ToneFiles::makeSweepMp3(other, 12.0, QStringLiteral("128"), 48000));
        const double otherSeconds = lengthOf(other);
        QVERIFY(otherSeconds > 0.0);
        const QList<double> draws{0.25, 0.5, 0.75, 0.125};
        CaptureSink output(true);
        PlayerRig rig({m_files[0], other}, draws, QStringLiteral("1"), output.element());

        rig.sequencer.PlayTheFile(false, false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.host.marked.size() >= 5, 20000);
        rig.player->StopPlaying();
        QVERIFY(drained(output));
        QVERIFY(rig.boxes.shown.isEmpty());
        QCOMPARE(output.restarts(), 0);
        QCOMPARE(output.rateChanges(), 0);
        QCOMPARE(output.rate(), m_rate);

        // Four whole sections (44.1, 48, 44.1, 48 kHz), then the fifth's start.
        double planned = 0.0;
        for (int k = 0; k < 4; ++k) {
            const SectionPlan::Plan plan = SectionPlan::make(k % 2 ? otherSeconds : m_durations[0], draws[k], 1);
            planned += plan.end - plan.start;
        }
        // The resampler may round a section at the other rate a frame or two
        // short; a cut-off section misses by far more.
        const std::vector<float> heard = output.samples();
        const double heardSeconds = double(heard.size() / 2) / m_rate;
        QVERIFY2(heardSeconds >= planned - 0.002,
                 qPrintable(QStringLiteral("%1 s heard, %2 s planned").arg(heardSeconds).arg(planned)));
        QVERIFY2(longestSilence(heard) <= m_rate * 5 / 1000, qPrintable(QString::number(longestSilence(heard))));
    }

    void pauseAndStopFadeOutAndIn_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("pause, resume") << false;
        QTest::newRow("stop, play") << true;
    }

    void pauseAndStopFadeOutAndIn()
    {
        QFETCH(bool, stop);
        CaptureSink output(true);
        clsMusic player(output.element());
        player.setFileName(m_files[1]);
        player.setPosition(2.0);
        player.setStopPosition(4.0);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(output.frames() > m_rate / 2, 10000);
        if (stop)
            player.StopPlaying();
        else
            player.Pause();
        // The faded frames have been played out and the output rests.
        QVERIFY(drained(output));
        const qsizetype beforeThePause = output.frames();
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(player.hasEnded(), 10000);
        QVERIFY(drained(output, 2));
        // Nothing was handed over while paused: the stream that ended at the
        // pause holds all that came before it, and one more followed.
        const std::vector<CaptureSink::Stream> streams = output.streams();
        QCOMPARE(int(streams.size()), 2);
        QCOMPARE(streams[0].frames, beforeThePause);

        // The section keeps its length; at the cut the frames before it fade
        // out and those after it fade in, behind the new stream's lead of
        // silence after a pause. A stop makes the output anew, whose first
        // frames are all heard: no lead.
        std::vector<float> heard = output.samples();
        const qint64 first = 2 * m_rate;
        const qint64 n = 2 * m_rate;
        const qint64 lead = stop ? 0 : qint64(m_rate) * OutputStream::LeadMilliseconds / 1000;
        QCOMPARE(qint64(heard.size() / 2), n + lead);
        QCOMPARE(qint64(longestSilence(heard)), lead);
        const auto silent = std::search_n(heard.begin(), heard.end(), 2 * lead, 0.0f);
        heard.erase(silent, silent + 2 * lead);
        const std::vector<float> &file = m_whole[1];
        const qsizetype differs = firstMismatch(heard, 0, file, first, n, [&](qint64 i) {
            return fadeIn(i, m_fade) * fadeOut(i, n, m_fade);
        });
        const qsizetype cut = fadeStart(heard, 0, file, first, differs, m_fade);
        QVERIFY2(cut > m_fade && cut < n - 2 * m_fade, qPrintable(QStringLiteral("%1 %2").arg(differs).arg(cut)));
        const qsizetype bad = firstMismatch(heard, 0, file, first, n, [&](qint64 i) {
            double g = fadeIn(i, m_fade) * fadeOut(i, n, m_fade);
            if (i >= cut && i < cut + m_fade)
                g *= fadeOut(i - cut, m_fade, m_fade);
            else if (i >= cut + m_fade)
                g *= fadeIn(i - cut - m_fade, m_fade);
            return g;
        });
        QVERIFY2(bad < 0, qPrintable(mismatch(bad, "around the pause")));
        // The output rested while paused and started a new stream after it.
        QCOMPARE(output.restarts(), 1);
    }

    void nextFadesOutAndPlaysThePreparedSection()
    {
        const QList<double> draws{0.5, 0.25, 0.75};
        CaptureSink output(true);
        PlayerRig rig(m_files, draws, QStringLiteral("3"), output.element());

        rig.sequencer.PlayTheFile(false, false);
        QTRY_VERIFY_WITH_TIMEOUT(output.frames() > m_rate, 10000);
        rig.sequencer.transportCommandGiven();
        rig.sequencer.PlayTheFile(false, true); // Next
        QCOMPARE(rig.host.marked.size(), 2);
        QCOMPARE(rig.host.marked[1], m_files[1]);
        QTRY_VERIFY_WITH_TIMEOUT(rig.host.marked.size() >= 3, 15000);
        rig.player->StopPlaying();
        QVERIFY(drained(output));
        QCOMPARE(output.restarts(), 0);

        // The first section up to the cut, faded out there; then the second
        // file's section, whole.
        const std::vector<float> heard = output.samples();
        const SectionPlan::Plan a = SectionPlan::make(m_durations[0], draws[0], 3);
        const qint64 firstA = frameAt(a.start, m_rate);
        const qint64 nA = frameAt(a.end, m_rate) - firstA;
        const qsizetype differs = firstMismatch(heard, 0, m_whole[0], firstA, nA, [&](qint64 i) {
            return fadeIn(i, m_fade) * fadeOut(i, nA, m_fade);
        });
        const qsizetype cut = fadeStart(heard, 0, m_whole[0], firstA, differs, m_fade);
        QVERIFY2(cut > m_rate / 2 && cut < nA - m_fade, qPrintable(QStringLiteral("%1 %2").arg(differs).arg(cut)));
        qsizetype bad = -1;
        const SectionPlan::Plan b = SectionPlan::make(m_durations[1], draws[1], 3);
        const qint64 firstB = frameAt(b.start, m_rate);
        const qint64 nB = frameAt(b.end, m_rate) - firstB;
        bad = firstMismatch(heard, cut + m_fade, m_whole[1], firstB, nB, [&](qint64 i) {
            return fadeIn(i, m_fade) * fadeOut(i, nB, m_fade);
        });
        QVERIFY2(bad < 0, qPrintable(mismatch(bad, "section after Next")));
    }
};

QTEST_GUILESS_MAIN(TestSectionSeams)
#include "test_sectionseams.moc"
