// Files on a share that stops answering (a FUSE file system whose reads
// hang): the window's thread goes on answering, a file that never gets ready
// is passed over once its readiness bound runs out, and a read that hangs in
// the middle of a section ends that section at its time. On a share that
// answers slowly, the first start in a long file whose frames are not yet
// counted lands where it was meant to.

#include "FrameTableCache.h"
#include "OutputCapture.h"
#include "PlayList.h"
#include "SectionSource.h"
#include "PlayerRig.h"
#include "support/AudioCapture.h"
#include "support/StalledShare.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

// How late the window's thread came to a 10 ms timer, at worst.
class AnswerWatch
{
public:
    AnswerWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = qMax(m_worst, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worstMs() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

// Far more than a loaded machine ever keeps a timer waiting, far less than
// a read that hangs would hold the thread.
constexpr qint64 AnswersWithinMs = 2000;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Stereo frames compared between a section and the whole decode.
constexpr qsizetype Compared = 4096;

// The whole file, decoded by the player from its beginning.
std::vector<qint16> decodeWhole(const QString &path, double seconds, int &rate)
{
    const auto outputOwned = std::make_unique<OutputCapture>();
    auto *output = outputOwned.get();
    clsMusic player(output->element());
    output->start(qsizetype(2 * 48000 * seconds));
    player.setFileName(path);
    player.Play();
    if (!QTest::qWaitFor([&] { return player.hasEnded() || output->full(); }, 120000))
        return {};
    rate = output->rate();
    return output->samples();
}

// Where in whole (in frames) the section's frames from `from` on stand,
// looked for within `slack` frames of `expected`; -1 when nowhere.
qint64 foundAt(const std::vector<qint16> &whole, const std::vector<qint16> &section, qsizetype from, qint64 expected,
               qint64 slack)
{
    qint64 best = -1;
    double bestError = 0.0;
    const qint64 last = qint64(whole.size() / 2) - Compared;
    for (qint64 at = qMax<qint64>(0, expected - slack); at <= qMin(last, expected + slack); ++at) {
        double error = 0.0;
        for (qsizetype i = 0; i < 2 * Compared && (best < 0 || error < bestError); i += 2)
            error += qAbs(double(section[size_t(2 * from + i)]) - whole[size_t(2 * at + i)]);
        if (best < 0 || error < bestError) {
            best = at;
            bestError = error;
        }
    }
    // A match differs by a step here and there; elsewhere the sweep differs
    // by hundreds at every sample.
    return best >= 0 && bestError < 4.0 * Compared ? best : -1;
}

}

class TestStalledFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StalledShare> m_share;
    QString m_good;
    qint64 m_size = 0;

    // A copy of the tone behind the share, hanging reads of from..to.
    QString stalled(qint64 from, qint64 to, const QString &name)
    {
        const QString file = StalledShare::stalledName(from, to, name);
        QFile::copy(m_home->path() + QStringLiteral("/served/tone.mp3"),
                    m_home->path() + QStringLiteral("/served/") + file);
        return m_share->path(file);
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        const QString served = m_home->makeDir(QStringLiteral("served"));
        QVERIFY(ToneFiles::makeMp3(served + QStringLiteral("/tone.mp3"), 30.0, 440));
        m_size = QFileInfo(served + QStringLiteral("/tone.mp3")).size();
        m_good = m_home->path() + QStringLiteral("/good.mp3");
        QVERIFY(ToneFiles::makeMp3(m_good, 30.0, 660));
        m_share = std::make_unique<StalledShare>(served, m_home->path() + QStringLiteral("/share"));
        if (!m_share->isMounted())
            QSKIP("FUSE cannot be mounted here");
    }

    void cleanupTestCase()
    {
        // Ends the share: the reads still hanging fail and their threads end.
        m_share.reset();
    }

    void aFileThatNeverGetsReadyIsPassedOver_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("loads");
        // Nothing can be read: the load itself never ends.
        QTest::newRow("reads hang from the first byte") << qint64(0) << false;
        // The first eight seconds and the end read, so it loads (finding its
        // type and length reads some tens of kilobytes); the seek to the
        // section's start, at 15 s, never ends.
        QTest::newRow("reads hang past the first seconds") << qint64(131072) << true;
    }

    void aFileThatNeverGetsReadyIsPassedOver()
    {
        QFETCH(qint64, from);
        QFETCH(bool, loads);
        const QString hung = stalled(from, from > 0 ? m_size - 8192 : -1, QStringLiteral("never%1.mp3").arg(from));

        PlayerRig rig({hung, m_good}, {0.5}, QStringLiteral("2"));
        AnswerWatch watch;

        QElapsedTimer clock;
        clock.start();
        rig.sequencer.PlayTheFile(false, false);
        QVERIFY(clock.elapsed() < AnswersWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.marked.size(), loads ? 2 : 1, 3 * SectionSource::ReadyWithinMs);
        // A file that loaded was marked when its section began.
        const QStringList expected = loads ? QStringList{hung, m_good} : QStringList{m_good};
        QCOMPARE(rig.host.marked, expected);
        QCOMPARE(rig.list.current(), 2);
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY2(watch.worstMs() < AnswersWithinMs, qPrintable(QString::number(watch.worstMs())));
    }

    void aFirstStartOnASlowShareLandsWhereItWasMeantTo()
    {
        // A long file without a Xing header whose first half minute (noise)
        // takes several times the bytes a second of the rest (a sweep): its
        // first frames' bitrate says nothing of the file's length.
        const QString served = m_home->path() + QStringLiteral("/served/");
        const QString name = StalledShare::slowName(60, QStringLiteral("noisy-start.mp3"));
        const QString local = m_home->path() + QStringLiteral("/noisy-start.mp3");
        const QString noise = m_home->path() + QStringLiteral("/noise.wav");
        const QString sweep = m_home->path() + QStringLiteral("/sweep.wav");
        const QStringList format{QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                                 QStringLiteral("-b"), QStringLiteral("16")};
        QVERIFY(run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format
                        + QStringList{noise, QStringLiteral("synth"), QStringLiteral("30"), QStringLiteral("whitenoise"),
                                      QStringLiteral("vol"), QStringLiteral("0.7")}));
        QVERIFY(run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + format
                        + QStringList{sweep, QStringLiteral("synth"), QStringLiteral("300"), QStringLiteral("sine"),
                                      QStringLiteral("300-3000"), QStringLiteral("vol"), QStringLiteral("0.3")}));
        const QString withHeader = m_home->path() + QStringLiteral("/with-header.mp3");
        QVERIFY(run(QStringLiteral("sox"), {noise, sweep, QStringLiteral("-C"), QStringLiteral("-0.2"), withHeader}));
        QVERIFY(ToneFiles::copyWithoutHeaderFrame(withHeader, local));
        // Past the size counted at once.
        QVERIFY2(QFileInfo(local).size() > 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(local).size())));
        QVERIFY(QFile::copy(local, served + name));

        int rate = 0;
        const std::vector<qint16> whole = decodeWhole(local, 340.0, rate);
        QCOMPARE(rate, 44100);
        const double length = double(whole.size() / 2) / rate;
        QVERIFY2(length > 320.0, qPrintable(QString::number(length)));

        // Meant for 4:50, in the sweep.
        constexpr double Start = 290.0;
        const QString path = m_share->path(name);
        const auto outputOwned = std::make_unique<OutputCapture>();
        auto *output = outputOwned.get();
        clsMusic player(output->element());
        output->start(2 * 3 * Compared);
        player.setFileName(path);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isLoading(), SectionSource::ReadyWithinMs);
        QVERIFY(!player.isUnplayable());
        // The length is an estimate until the count is done, yet far closer
        // than the first frames' bitrate would make it.
        QVERIFY2(qAbs(player.duration() - length) < 0.05 * length, qPrintable(QString::number(player.duration())));
        player.setPosition(Start);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(output->full(), 20000);
        QCOMPARE(player.State(), int(Player::Playing));

        // Past the fade in, where the section holds the file's own samples.
        const std::vector<qint16> section = output->samples();
        const qint64 meant = std::llround(Start * rate);
        const qint64 at = foundAt(whole, section, Compared, meant + Compared, qint64(0.01 * length * rate));
        QVERIFY2(at >= 0, "the section began more than 1% of the file's length from where it was meant to");
        const double off = double(at - Compared - meant) / rate;

        // Once the frames are counted the player knows where the section
        // really began, and the exact length.
        const QString key = FrameTableCache::keyFor(path);
        QTRY_VERIFY_WITH_TIMEOUT(FrameTableCache::instance().find(key), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(player.duration(), length, 5000);
        QTRY_VERIFY2(qAbs(player.placementCorrection() - off) < 0.002,
                     qPrintable(QStringLiteral("began %1 s off, the player says %2 s")
                                    .arg(off)
                                    .arg(player.placementCorrection())));
    }

    void aReadThatHangsMidSectionEndsItAtItsTime()
    {
        // Five seconds of sound read (at 16,000 bytes a second); then every
        // read hangs.
        const QString hung = stalled(80000, m_size - 8192, QStringLiteral("midway.mp3"));

        CaptureSink output(true);
        PlayerRig rig({hung, m_good}, {0.0}, QStringLiteral("6"), output.element());
        AnswerWatch watch;

        rig.sequencer.PlayTheFile(false, false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.marked.size(), 1, SectionSource::ReadyWithinMs);
        QCOMPARE(rig.host.marked[0], hung);
        QCOMPARE(rig.player->State(), int(Player::Playing));
        // The section from 0 to 6 s ends when its time is up, not before and
        // not never.
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.marked.size(), 2, 20000);
        QCOMPARE(rig.host.marked[1], m_good);
        // Timed by the output: what it played of the section (what could be
        // read of it, some seconds, faded out where the reads hung), then its
        // rest until the next section's stream began, by the sink's clock,
        // make up the section's six seconds.
        QTRY_VERIFY_WITH_TIMEOUT(output.streams().size() >= 2 && output.streams()[1].startedNs >= 0, 10000);
        const std::vector<CaptureSink::Stream> streams = output.streams();
        const double played = double(streams[0].frames) / output.rate();
        // A stream cut off by the next one never rested.
        const double rested =
            streams[0].endedNs >= 0 ? double(streams[1].startedNs - streams[0].endedNs) / 1e9 : 0.0;
        QVERIFY2(played > 1.0 && played < 5.5, qPrintable(QString::number(played)));
        QVERIFY2(played + rested >= 5.5, qPrintable(QStringLiteral("%1 s played, %2 s rested").arg(played).arg(rested)));
        QVERIFY(rig.boxes.shown.isEmpty());
        QVERIFY2(watch.worstMs() < AnswersWithinMs, qPrintable(QString::number(watch.worstMs())));
    }
};

QTEST_GUILESS_MAIN(TestStalledFiles)
#include "test_stalledfiles.moc"
