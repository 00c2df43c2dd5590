// Sections leave nothing behind: over hundreds of sections in a row the heap
// in use and the number of threads stay where they were.

#include "support/SectionSoak.h"
#include "support/TestHome.h"
#include "support/ToneFiles.h"

#include <QtTest>

class TestSectionMemory : public QObject
{
    Q_OBJECT

private slots:
    void sectionsLeaveNothingBehind()
    {
        TestHome home;
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            files.append(home.path() + QStringLiteral("/tone%1.mp3").arg(i));
            QVERIFY(ToneFiles::makeMp3(files.last(), 3.0, 300 + 100 * i));
        }
        constexpr int Sections = 400;
        const SectionSoak::Figures figures = SectionSoak::run(files, 100, Sections);
        QCOMPARE(figures.sections, Sections);
        // A leak of the kind once found (a volume element and its pads, about
        // 4 KB a section) shows far above this; the allocator's noise far below.
        const double growth = figures.heapAfter - figures.heapBefore;
        QVERIFY2(growth < Sections * 2048.0,
                 qPrintable(QStringLiteral("%1 bytes more after %2 sections; threads %3 -> %4")
                                .arg(growth)
                                .arg(Sections)
                                .arg(figures.threadsBefore)
                                .arg(figures.threadsAfter)));
        // A section's threads end with it.
        QVERIFY2(figures.threadsAfter <= figures.threadsBefore + 4,
                 qPrintable(QStringLiteral("%1 threads, %2 before").arg(figures.threadsAfter).arg(figures.threadsBefore)));
    }
};

QTEST_GUILESS_MAIN(TestSectionMemory)
#include "test_sectionmemory.moc"
