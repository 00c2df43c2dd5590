// Title, artist and album of every format, from the pipeline that plays the
// file: they come with its load.

#include "clsMusic.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Success needs the process to finish within 60 s, exit normally and return 0; a tool that is
    // missing, crashes or hangs makes the file's creation fail.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A second of tone with the tags, through GStreamer's encoder and muxer.
bool gstTagged(const QString &path, const QString &encoder, const QString &tags)
{
    // taginject puts the given tags into the stream ahead of the encoder the caller names.
    QStringList arguments{"-q", "audiotestsrc", "num-buffers=40", "!", "audioconvert", "!", "taginject",
                          "tags=" + tags, "!"};
    // The encoder text is split on spaces, so a chain such as "opusenc ! oggmux" becomes separate
    // pipeline arguments.
    arguments << encoder.split(QLatin1Char(' ')) << QStringList{"!", "filesink", "location=" + path};
    return run(QStringLiteral("gst-launch-1.0"), arguments);
}

// The same with Vorbis comments written by sox.
bool soxTagged(const QString &path, const QStringList &comments)
{
    QStringList arguments{"-n"};
    // Each comment gets its own --add-comment, so two ARTIST comments give the file two artists.
    for (const QString &c : comments)
        arguments << "--add-comment" << c;
    // sox makes a one-second 440 Hz sine, 44.1 kHz, two channels, from no input, in the format the
    // path's extension names.
    arguments << "-r" << "44100" << "-c" << "2" << path << "synth" << "1" << "sine" << "440";
    return run(QStringLiteral("sox"), arguments);
}

}

class TestPlayerTags : public QObject
{
    Q_OBJECT

private slots:
    void everyFormatTellsItsTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("album");
        // Expected values follow how each file is made: FLAC and Ogg get the sox comments with two
        // artists, Opus and AAC get the single-artist GStreamer tags, the WAV gets no comments,
        // and g.mp3 is plain text.
        QTest::newRow("MP3, ID3") << "a.mp3" << "Song" << QStringList{"Band"} << "Record";
        QTest::newRow("FLAC") << "b.flac" << "Song" << QStringList{"Band", "Guest"} << "Record";
        QTest::newRow("Ogg Vorbis") << "c.ogg" << "Song" << QStringList{"Band", "Guest"} << "Record";
        QTest::newRow("Opus") << "d.opus" << "Tune" << QStringList{"Player"} << "Disc";
        QTest::newRow("AAC in MP4") << "e.m4a" << "Tune" << QStringList{"Player"} << "Disc";
        QTest::newRow("no tags") << "f.wav" << "" << QStringList{} << "";
        QTest::newRow("not audio") << "g.mp3" << "" << QStringList{} << "";
    }

    void everyFormatTellsItsTags()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, album);
        TestHome home;
        const QString path = home.path() + QLatin1Char('/') + name;
        const QString gstTags = QStringLiteral("title=Tune,artist=Player,album=Disc");
        const QStringList comments{"TITLE=Song", "ARTIST=Band", "ARTIST=Guest", "ALBUM=Record"};
        bool made = false;
        if (name == QLatin1String("a.mp3"))
            made = ToneFiles::makeTaggedMp3(path, 1.0, "Song", "Band", "Record");
        else if (name.endsWith(QLatin1String(".opus")))
            made = gstTagged(path, QStringLiteral("opusenc ! oggmux"), gstTags);
        else if (name.endsWith(QLatin1String(".m4a")))
            made = gstTagged(path, QStringLiteral("avenc_aac ! mp4mux"), gstTags);
        else if (name == QLatin1String("g.mp3"))
            made = run(QStringLiteral("sh"), {"-c", "echo plain text > '" + path + "'"});
        else
            made = soxTagged(path, name.endsWith(QLatin1String(".wav")) ? QStringList{} : comments);
        QVERIFY(made);

        clsMusic player;
        player.setFileName(path);
        // Tags are read only once loading has ended, waiting at most 10 s.
        QVERIFY(QTest::qWaitFor([&] { return !player.isLoading(); }, 10000));
        const TrackTags tags = player.tags();
        QCOMPARE(tags.title, title);
        QCOMPARE(tags.artists, artists);
        QCOMPARE(tags.album, album);
    }
};

QTEST_GUILESS_MAIN(TestPlayerTags)
#include "test_playertags.moc"
