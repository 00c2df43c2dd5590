// A section that starts inside a file starts on the right sample: what the
// player hands the output after a start at t is what a decode of the whole
// file from its beginning holds at t, sample for sample.

#include "FrameTableCache.h"
#include "OutputCapture.h"
#include "RaisedCosineFade.h"
#include "clsMusic.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QFile>
#include <QtTest>
#include <gst/gst.h>
#include <memory>
#include <vector>

namespace {

bool prependId3v2(const QString &path, int bodySize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray audio = f.readAll();
    f.close();
    QByteArray tag("ID3\x03\x00\x00", 6);
    tag += char((bodySize >> 21) & 0x7F);
    tag += char((bodySize >> 14) & 0x7F);
    tag += char((bodySize >> 7) & 0x7F);
    tag += char(bodySize & 0x7F);
    tag += QByteArray(bodySize, '\0');
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(tag + audio) == tag.size() + audio.size();
}

// Stereo samples compared from the start of the section.
constexpr qsizetype Compared = 2 * 8192;

}

class TestSectionStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QString file(const char *name) const { return m_home->path() + QLatin1Char('/') + QLatin1String(name); }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestHome>();
        QVERIFY(ToneFiles::makeSweepMp3(file("cbr.mp3"), 95.0, QStringLiteral("128")));
        QVERIFY(ToneFiles::makeSweepMp3(file("vbr.mp3"), 95.0, QStringLiteral("-4.2")));
        QVERIFY(ToneFiles::copyWithoutHeaderFrame(file("vbr.mp3"), file("bare.mp3")));
        QVERIFY(ToneFiles::makeSweepMp3(file("tagged.mp3"), 95.0, QStringLiteral("160")));
        QVERIFY(prependId3v2(file("tagged.mp3"), 5000));
        QVERIFY(ToneFiles::makeSweepMp3(file("mpeg2.mp3"), 95.0, QStringLiteral("64"), 22050));
    }

    void startsOnTheTargetSample_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("direct"); // far enough in to skip the walk from the start
        // Where the frame positions come from: the bitrate and the size, or
        // a table of the frames walked once.
        QTest::addColumn<bool>("fromTable");

        const struct
        {
            const char *name;
            const char *label;
            int rate;
            bool fromTable;
        } files[] = {
            {"cbr.mp3", "constant bitrate, no header", 44100, false},
            {"vbr.mp3", "variable bitrate, Xing header", 44100, true},
            {"bare.mp3", "variable bitrate, no header", 44100, true},
            {"tagged.mp3", "behind an ID3v2 tag", 44100, false},
            {"mpeg2.mp3", "MPEG-2, 576 samples a frame", 22050, false},
        };
        // Starts whose sample number is whole at both rates.
        for (const auto &f : files) {
            QTest::newRow(qPrintable(QStringLiteral("%1, in the first frames").arg(QLatin1String(f.label))))
                << f.name << f.rate << 0.2 << false << f.fromTable;
            QTest::newRow(qPrintable(QStringLiteral("%1, at 33.3 s").arg(QLatin1String(f.label))))
                << f.name << f.rate << 33.3 << true << f.fromTable;
            QTest::newRow(qPrintable(QStringLiteral("%1, at 88.8 s").arg(QLatin1String(f.label))))
                << f.name << f.rate << 88.8 << true << f.fromTable;
        }
    }

    void startsOnTheTargetSample()
    {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(double, start);
        QFETCH(bool, direct);
        QFETCH(bool, fromTable);
        const QString path = file(name.toLatin1().constData());

        // The whole file, decoded from its beginning.
        // Each output outlives its player, which hands it buffers until it is gone.
        const auto wholeOutputOwned = std::make_unique<OutputCapture>();
        auto *wholeOutput = wholeOutputOwned.get();
        std::vector<qint16> whole;
        {
            clsMusic player(wholeOutput->element());
            const qsizetype upTo = 2 * (qsizetype(std::llround(start * rate)) + Compared);
            wholeOutput->start(upTo);
            player.setFileName(path);
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(wholeOutput->full() || player.hasEnded(), 20000);
            whole = wholeOutput->samples();
        }
        const qsizetype first = 2 * qsizetype(std::llround(start * rate));
        QVERIFY(qsizetype(whole.size()) >= first + Compared);

        const auto sectionOutputOwned = std::make_unique<OutputCapture>();
        auto *sectionOutput = sectionOutputOwned.get();
        clsMusic player(sectionOutput->element());
        player.setFileName(path);
        // The positions of a file with a variable bitrate are walked once,
        // away from the window's thread; a constant bitrate needs no walk.
        const QString key = FrameTableCache::keyFor(path);
        if (fromTable)
            QTRY_VERIFY(FrameTableCache::instance().find(key));
        player.setFileName(path);
        sectionOutput->start(Compared);
        player.setPosition(start);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(sectionOutput->full(), 20000);
        QCOMPARE(player.lastStartUsedFramePositions(), direct);
        QCOMPARE(bool(FrameTableCache::instance().find(key)), fromTable);

        // The decoder may round a sample of the first frames one step apart
        // from the whole decode; a start one sample early or late differs by
        // hundreds of steps on the sweep. The section fades in over its first
        // frames: there it holds the file's samples times the fade's gain.
        const std::vector<qint16> section = sectionOutput->samples();
        const qint64 fade = RaisedCosineFade::frames(rate);
        for (qsizetype i = 0; i < Compared; ++i) {
            const double expected = whole[size_t(first + i)] * RaisedCosineFade::gain(i / 2, fade);
            if (qAbs(section[size_t(i)] - expected) > (i / 2 < fade ? 2.0 : 1.0))
                QFAIL(qPrintable(QStringLiteral("sample %1 of the section is %2, the file holds %3 there")
                                     .arg(i / 2)
                                     .arg(section[size_t(i)])
                                     .arg(expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSectionStart)
#include "test_sectionstart.moc"
