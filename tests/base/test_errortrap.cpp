/*
 * Checks the error trap against recorded message boxes rather than real ones. Each step runs under
 * a line number, and an exception it throws becomes one box naming the form, the procedure and
 * that line; the steps after it still run. failures() counts the boxes shown.
 */
#include "support/RecordingMessageBoxes.h"
#include "trap/ErrorTrap.h"

#include <QtTest>

class TestErrorTrap : public QObject
{
    Q_OBJECT

private slots:
    void failingStepShowsTheBoxAndGoesOn()
    {
        RecordingMessageBoxes boxes;
        ErrorTrap trap(boxes, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
        QStringList ran;
        trap.step(100, [&] { ran << "100"; });
        // The throw at 102 is caught and shown, and step 104 still runs, so ran holds only 100 and
        // 104.
        trap.step(102, [&] { throw TrapError("Type mismatch"); });
        trap.step(104, [&] { ran << "104"; });
        QCOMPARE(ran, (QStringList{"100", "104"}));
        // The box text is the error message, CRLF, the place as project word, form and procedure
        // joined by dots with the line number, then two CRs and the request ending with the
        // support address.
        QCOMPARE(boxes.errors(),
                 QStringList{QStringLiteral("Type mismatch\r\nin Quenbrook2021/08/31.Form1.Form_Load at line 102"
                                            "\r\rPlease email screenshot of this message to ")
                             + QLatin1String(ErrorTrap::SupportAddress)});
        QCOMPARE(trap.failures(), 1);
    }

    void failingTestRunsTheGuardedSteps()
    {
        RecordingMessageBoxes boxes;
        ErrorTrap trap(boxes, QStringLiteral("Main"), QStringLiteral("CorrelateListviewsWrapper"));
        // A test whose body returns false shows no box and gives false.
        QVERIFY(trap.test(104, [] { return false; }) == false);
        // A test whose body throws shows a box and gives true, so the caller goes on into the
        // steps it guards; only this one box is recorded.
        QVERIFY(trap.test(106, []() -> bool { throw TrapError("Overflow"); }));
        QCOMPARE(boxes.errors().size(), 1);
        QVERIFY(boxes.errors().first().startsWith(
            "Overflow\r\nin Quenbrook2021/08/31.Main.CorrelateListviewsWrapper at line 106\r\r"));
    }

    void scanUsesItsOwnProjectWord()
    {
        RecordingMessageBoxes boxes;
        ErrorTrap trap(boxes, QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"),
                       QLatin1String(ErrorTrap::ScanProjectWord));
        // A std::runtime_error is trapped as well as TrapError, and the box carries the scan's own
        // project word in place of the default one.
        trap.step(100, [] { throw std::runtime_error("Permission denied"); });
        QVERIFY(boxes.errors().first().contains("in Larchmere2021/08/31.AddFolder.GetSubDirectories2016 at line 100"));
    }

    void boxIsOpenWhileShown()
    {
        RecordingMessageBoxes boxes;
        bool openInside = false;
        // whileOpen runs while the box is up, so isShowing is read from inside; before and after
        // message() it reads false.
        boxes.whileOpen = [&] { openInside = boxes.isShowing(); };
        QVERIFY(!boxes.isShowing());
        boxes.message(QStringLiteral("No files added."));
        QVERIFY(openInside);
        QVERIFY(!boxes.isShowing());
    }
};

QTEST_GUILESS_MAIN(TestErrorTrap)
#include "test_errortrap.moc"
