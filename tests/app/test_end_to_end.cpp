#include "Form1.h"
#include "Program.h"
#include "support/CoreParts.h"
#include "support/Controls.h"
#include "Player.h"
#include "SectionSequencer.h"
#include "SystemRandomSource.h"
#include "clsMusic.h"
#include "settings/ListFormats.h"
#include "settings/SettingsStore.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The real window with the real player (on the test's fake sink): a section
// of the set length plays, then the next file follows by itself.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void sectionsFollowEachOtherByThemselves()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("TESSALOOP_AUDIO_SINK"), "tests play to a fake sink");
        TestHome home;
        const QString dir = home.makeDir(QStringLiteral("music"));
        const QStringList files{dir + QStringLiteral("/first.mp3"), dir + QStringLiteral("/second.mp3")};
        QVERIFY(ToneFiles::makeMp3(files[0], 6, 440));
        QVERIFY(ToneFiles::makeMp3(files[1], 6, 660));
        {
            SettingsStore s;
            s.save(QStringLiteral("Files"), ListFormats::fileListText(files));
            s.save(QStringLiteral("Option1"), QStringLiteral("0"));
            s.save(QStringLiteral("Option2"), QStringLiteral("1"));
            s.save(QStringLiteral("Text1"), QStringLiteral("1"));
            QVERIFY(s.sync());
        }

        QTemporaryDir programDir;
        SettingsStore settings;
        RecordingMessageBoxes boxes;
        SystemRandomSource random;
        SessionServices services;
        services.settings = &settings;
        services.boxes = &boxes;
        services.programFolder = programDir.path();
        services.random = &random;
        services.makePlayer = [] { return std::make_unique<clsMusic>(); };
        services.endProcess = [] {};
        Program program(services);
        Form1 &form = program.window();
        form.Form_Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.session().lists().playList().count(), 2);

        control<QPushButton>(form, "PushButton1")->click();
        const Player *player = form.session().transport().player();
        QCOMPARE(player->fileName(), files[0]);
        // The file loads in the background; the section starts once it is in.
        QTRY_COMPARE(player->State(), 1);
        const double start = form.session().transport().section().start;
        // Playing already: the position has moved on from the start a little.
        QVERIFY2(player->Position() >= start - 0.05 && player->Position() < start + 0.5,
                 qPrintable(QStringLiteral("start %1, now %2").arg(start).arg(player->Position())));
        const double sectionEnd = form.session().transport().section().end;
        QVERIFY2(sectionEnd - start > 0.4 && sectionEnd - start <= 1.5,
                 qPrintable(QStringLiteral("start %1, end %2").arg(start).arg(sectionEnd)));
        QCOMPARE(form.session().lists().fileList().selectedPosition(), 1);

        // The position moves on as the section plays, then the next file starts unasked.
        QTRY_VERIFY_WITH_TIMEOUT(player->Position() > start + 0.2 || player->fileName() == files[1], 5000);
        QTRY_COMPARE_WITH_TIMEOUT(player->fileName(), files[1], 8000);
        QCOMPARE(player->State(), 1);
        QCOMPARE(form.session().lists().fileList().selectedPosition(), 2);
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Stop Playing (Ctrl+Shift+X)"));

        // And round again to the first, still without a command.
        QTRY_COMPARE_WITH_TIMEOUT(player->fileName(), files[0], 8000);
        QVERIFY2(boxes.shown.isEmpty(), boxes.shown.isEmpty() ? "" : qPrintable(boxes.shown.first().text));

        control<QPushButton>(form, "PushButton1")->click();
        QCOMPARE(player->State(), 0);
        QVERIFY(!sectionTimerRuns(form.session()));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
