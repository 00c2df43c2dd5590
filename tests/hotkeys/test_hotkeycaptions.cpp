#include "HotKeyCaptions.h"

#include <QtTest>

// Captions name what the desktop bound where the desktop binds the keys,
// and stay as designed everywhere else.
class TestHotKeyCaptions : public QObject
{
    Q_OBJECT

private slots:
    void captions_data()
    {
        QTest::addColumn<bool>("followDesktop");
        QTest::addColumn<QString>("designed");
        QTest::addColumn<QString>("shown");
        // Rows: next (B), second start/stop (V), pause (C), start/stop (X), previous (Z).
        QTest::newRow("designed, not following") << false << "Start Playing (Ctrl+Shift+X)"
                                                 << "Start Playing (Ctrl+Shift+X)";
        QTest::newRow("start, bound elsewhere") << true << "Start Playing (Ctrl+Shift+X)"
                                                << "Start Playing (Ctrl+Alt+P)";
        QTest::newRow("stop, bound elsewhere") << true << "Stop Playing (Ctrl+Shift+X)" << "Stop Playing (Ctrl+Alt+P)";
        QTest::newRow("pause, unbound") << true << "Pause (Ctrl+Shift+C)" << "Pause";
        QTest::newRow("resume, unbound") << true << "Resume (Ctrl+Shift+C)" << "Resume";
        QTest::newRow("next, as preferred") << true << "Next MP3 (Ctrl+Shift+B)" << "Next MP3 (Ctrl+Shift+B)";
        QTest::newRow("previous") << true << "Previous MP3 (Ctrl+Shift+Z)" << "Previous MP3 (Shift+Ctrl+Z)";
        QTest::newRow("no key in the text") << true << "Clear List" << "Clear List";
        QTest::newRow("a key no row has") << true << "Odd (Ctrl+Shift+Q)" << "Odd (Ctrl+Shift+Q)";
    }
    void captions()
    {
        QFETCH(bool, followDesktop);
        QFETCH(QString, designed);
        QFETCH(QString, shown);
        HotKeyCaptions captions;
        // The second start/stop key (V) is bound, but X's caption shows X's key.
        captions.setTriggers({"Ctrl+Shift+B", "Ctrl+Shift+V", "", "Ctrl+Alt+P", "Shift+Ctrl+Z"});
        if (!followDesktop)
            captions.clear();
        QCOMPARE(captions.followsDesktop(), followDesktop);
        QCOMPARE(captions.caption(designed), shown);
    }

    void startStopLeftUnboundShowsNoKey()
    {
        HotKeyCaptions captions;
        captions.setTriggers({"", "Ctrl+Shift+V", "", "", ""});
        QCOMPARE(captions.caption(QStringLiteral("Start Playing (Ctrl+Shift+X)")), QStringLiteral("Start Playing"));
    }
};

QTEST_GUILESS_MAIN(TestHotKeyCaptions)
#include "test_hotkeycaptions.moc"
