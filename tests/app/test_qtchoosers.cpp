/*
 * Builds the dialogs behind the file and folder choosers without ever answering them, then checks
 * each dialog's title, mode, name filters and starting folder. After showing a dialog, the test
 * checks either which entries its list view displays or whether the prompt label is visible. Data
 * rows vary the music rule for the file dialog and the remembered folder for the folder dialog.
 */
#include "QtChoosers.h"
#include "scan/MusicRule.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QtTest>

namespace {

QStringList shownNames(QFileDialog &dialog)
{
    // Looks up the dialog's child list view by object name; if none is found, the single marker
    // entry makes the later comparison fail with a readable value.
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    if (!list)
        return {"<no list>"};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r)
        names << list->model()->index(r, 0, root).data().toString();
    // Sorting makes the result independent of model order; the sort is case-sensitive, so "B.MP3"
    // and "Folder" come before "a.mp3".
    names.sort();
    return names;
}

}

// The dialogs behind the choosers, set up but answered by no one.
class TestQtChoosers : public QObject
{
    Q_OBJECT

private slots:
    void theFileDialogTakesSeveralMusicFilesInAnyCase_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        // Filters match regardless of case, and the folder is always listed, while d.txt,
        // e.mp3.txt and j.wma match neither rule.
        QTest::newRow("MP3 only") << int(MusicRule::Mp3Only) << "MP3 Files (*.mp3)"
                                  << QStringList{"B.MP3", "Folder", "a.mp3", "c.Mp3"};
        QTest::newRow("all audio") << int(MusicRule::AllAudio)
                                   << "Audio Files (*.mp3 *.flac *.ogg *.oga *.opus *.m4a *.wav *.aif *.aiff *.wv)"
                                   << QStringList{"B.MP3", "Folder", "a.mp3", "c.Mp3", "f.FLAC", "g.Opus", "h.aif",
                                                  "i.wv"};
    }

    void theFileDialogTakesSeveralMusicFilesInAnyCase()
    {
        QFETCH(int, rule);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        TestHome home;
        const QString dir = home.makeDir(QStringLiteral("music"));
        // Names mix upper and lower case, and e.mp3.txt checks that only the final extension
        // counts.
        for (const char *name :
             {"a.mp3", "B.MP3", "c.Mp3", "d.txt", "e.mp3.txt", "f.FLAC", "g.Opus", "h.aif", "i.wv", "j.wma"})
            touchFile(dir + QLatin1Char('/') + QLatin1String(name));
        QDir(dir).mkdir(QStringLiteral("Folder"));

        const auto dialog = QtChoosers::makeFileDialog(nullptr, QLatin1String(Choosers::OpenTitle),
                                                       MusicRule(MusicRule::Kind(rule)).chooserFilter()
                                                           + QStringLiteral(";;Play Lists (*.m3u)"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->nameFilters(), (QStringList{filter, "Play Lists (*.m3u)"}));
        // Before setDirectory the dialog starts at the home path, so this is checked first.
        QCOMPARE(dialog->directory().absolutePath(), QDir::homePath());
        dialog->setDirectory(dir);
        dialog->show();
        // The listing fills in only after show, so the comparison is retried until it matches or
        // times out.
        QTRY_COMPARE(shownNames(*dialog), shown);
    }

    void theFolderDialogShowsThePromptAndStartsAtTheRememberedFolder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("opensThere");
        QTest::newRow("a folder") << "music" << true;
        QTest::newRow("never set") << "" << false;
        // "gone" is never created, so like an empty start the dialog falls back to home.
        QTest::newRow("gone since") << "gone" << false;
    }

    void theFolderDialogShowsThePromptAndStartsAtTheRememberedFolder()
    {
        QFETCH(QString, start);
        QFETCH(bool, opensThere);
        TestHome home;
        const QString music = home.makeDir(QStringLiteral("music"));
        // An empty start becomes a null path rather than the home path with a trailing slash.
        const QString startPath = start.isEmpty() ? QString() : home.path() + QLatin1Char('/') + start;

        const auto dialog = QtChoosers::makeFolderDialog(nullptr, QLatin1String(Choosers::FolderPrompt), startPath);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QCOMPARE(dialog->directory().absolutePath(), opensThere ? music : QDir::homePath());
        // Label visibility is only meaningful once the dialog is shown.
        dialog->show();
        bool promptShown = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            promptShown =
                promptShown || (label->isVisible() && label->text() == QStringLiteral("Please select folder:"));
        QVERIFY(promptShown);
    }
};

QTEST_MAIN(TestQtChoosers)
#include "test_qtchoosers.moc"
