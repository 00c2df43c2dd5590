/*
 * Drives Form1 through real Qt events: the add buttons answered by the fixture's choosers, drag
 * and drop events on the file list (ListView1) and the folder list (ListView3), and mouse press,
 * move and release on the file list to reorder entries. Shown builds a fixture window with a given
 * file list, rebuilds, shows it and waits until the lists are idle. settled() is the wait used
 * after anything that starts a rebuild. The helpers send events straight to the viewport, so each
 * event is handled before the call returns and its accepted state and action can be read.
 * Assertions read the session's three lists and the fixture's stored settings.
 */
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "support/Form1Fixture.h"
#include "support/PostedEvents.h"
#include "support/TouchFile.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

namespace {

// Turns paths into local file URLs, which is what a file manager's drop carries.
std::unique_ptr<QMimeData> filesData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Over the middle of the viewport, as a drag would be.
QPoint middleOf(QTreeView *view)
{
    return view->viewport()->rect().center();
}

// Sends a drag-enter and a drag-move; returns whether the list took them
// and with which action.
std::pair<bool, Qt::DropAction> dragOver(QTreeView *view, const QMimeData *data, Qt::DropActions actions)
{
    // The list is checked on both entry and move; if the two disagree, the result counts as not
    // taken.
    QDragEnterEvent enter(middleOf(view), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(middleOf(view) + QPoint(1, 1), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    if (enter.isAccepted() != move.isAccepted())
        return {false, Qt::IgnoreAction};
    return {move.isAccepted(), move.dropAction()};
}

Qt::DropAction drop(QTreeView *view, const QStringList &paths,
                    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    // The mime data is owned here so that it outlives both events, which only point at it.
    const std::unique_ptr<QMimeData> data = filesData(paths);
    // Qt hands a drop only to the widget that took the drag's entry.
    QDragEnterEvent enter(middleOf(view), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent e(QPointF(middleOf(view)), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &e);
    // A refused drop returns IgnoreAction whatever action the event holds.
    return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
}

bool settled(Form1 &form)
{
    // Returns false after 10 s of a busy list, so QVERIFY(settled(...)) fails instead of hanging.
    return QTest::qWaitFor([&] { return !form.session().lists().isBusy(); }, 10000);
}

void mouse(QTreeView *view, QEvent::Type type, QPoint at, int screenY, Qt::MouseButtons held)
{
    // Moves carry no button of their own; held gives the buttons down during the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global x follows the viewport, while the global y is the caller's screenY, so a test can
    // place the pointer at any screen height independent of the window.
    const QPointF global(view->viewport()->mapToGlobal(QPointF(at)).x(), screenY);
    QMouseEvent e(type, QPointF(at), global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &e);
}

// Positions are 1-based, like the list's selectedPosition and item(); model rows are 0-based.
QPoint rowCentre(QTreeView *view, int position)
{
    return view->visualRect(view->model()->index(position - 1, 0)).center();
}

// A window with the given file list, shown, its start-up rebuild done.
struct Shown
{
    Form1Fixture fx;
    Form1 *form = nullptr;

    // With no files the window starts empty; dragIcon decides whether drag.ico is present in the
    // program folder before the load.
    explicit Shown(const QStringList &files = {}, bool dragIcon = true)
    {
        // The icon must be copied before fx.load(), since the drag tests expect its bitmap cursor.
        if (dragIcon)
            QFile::copy(QStringLiteral(TESSALOOP_SOURCE_DIR "/assets/drag.ico"),
                        fx.programDir.path() + QStringLiteral("/drag.ico"));
        form = &fx.load();
        // The entries are added after the load, and the rebuild then brings the play list in line
        // with them.
        form->session().lists().fileList().appendMany(files);
        form->session().lists().rebuild();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Without this wait, the start-up rebuild could still be running when a test begins.
        QVERIFY(settled(*form));
    }
};

// Any height on the screen: only the pointer's place in the list counts.
constexpr int MidY = 330;

}

// Adding through the window: the add buttons, drops with real drop events,
// and moving file-list entries with real mouse events.
class TestForm1Adding : public QObject
{
    Q_OBJECT

private slots:
    // One file answer and three folder answers are queued for the four clicks. Between them they
    // must add a twice and b once to the file list, and dir twice and its Sub once to the folder
    // list, each folder entry ending in a slash. b's upper-case .MP3 extension is still taken.
    void theAddButtonsAddThroughTheChoosers()
    {
        Shown s;
        const QString dir = s.fx.home.makeDir(QStringLiteral("music"));
        const QString a = touchFile(dir + QStringLiteral("/a.mp3"));
        QDir(dir).mkpath(QStringLiteral("Sub"));
        const QString b = touchFile(dir + QStringLiteral("/Sub/b.MP3"));
        s.fx.choosers.fileAnswers = {{a}};
        s.fx.choosers.folderAnswers = {dir, dir, dir};

        control<QPushButton>(*s.form, "PushButton5")->click();
        control<QPushButton>(*s.form, "PushButton2")->click();
        control<QPushButton>(*s.form, "PushButton15")->click();
        control<QPushButton>(*s.form, "PushButton21")->click();
        QVERIFY(settled(*s.form));
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{a, a, b}));
        QCOMPARE(s.form->session().lists().folderList().items(), (QStringList{dir + "/", dir + "/", dir + "/Sub/"}));
        // Both last-folder settings must hold the chosen folder after the adds.
        QCOMPARE(s.fx.stored(QStringLiteral("LastFolder")), dir);
        QCOMPARE(s.fx.stored(QStringLiteral("LastFolderDot")), dir);
        QCOMPARE(s.fx.stored(QStringLiteral("Files")), ListFormats::fileListText({a, a, b}));
        QVERIFY(s.fx.boxes.shown.isEmpty());
    }

    void dragOverTakesOnlyLocalFilesAndOnlyAsACopy_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("taken");
        // Copy or move is what a file manager usually offers.
        const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
        QTest::newRow("text") << "text/plain" << QByteArray("/etc/hostname") << copyOrMove << false;
        QTest::newRow("web address") << "text/uri-list" << QByteArray("https://example.org/a.mp3\r\n") << copyOrMove
                                     << false;
        QTest::newRow("a local file, copy or move")
            << "text/uri-list" << QByteArray("file:///tmp/a.mp3\r\n") << copyOrMove << true;
        // Copy among the offered actions is enough; the action taken is still Copy, never Link.
        QTest::newRow("a local file, copy or link")
            << "text/uri-list" << QByteArray("file:///tmp/a.mp3\r\n") << int(Qt::LinkAction | Qt::CopyAction) << true;
        // A drag offering only Move is refused, even for a local file.
        QTest::newRow("a local file, move only")
            << "text/uri-list" << QByteArray("file:///tmp/a.mp3\r\n") << int(Qt::MoveAction) << false;
    }

    void dragOverTakesOnlyLocalFilesAndOnlyAsACopy()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(int, actions);
        QFETCH(bool, taken);
        Shown s;
        QMimeData data;
        data.setData(format, payload);
        // Both lists must give the same answer for the same data.
        for (QTreeView *view : {control<QTreeView>(*s.form, "ListView1"), control<QTreeView>(*s.form, "ListView3")}) {
            const auto [accepted, action] = dragOver(view, &data, Qt::DropActions(actions));
            QCOMPARE(accepted, taken);
            if (taken)
                QCOMPARE(action, Qt::CopyAction);
            // A refused drop adds nothing, even when it comes.
            QDropEvent e(QPointF(middleOf(view)), Qt::DropActions(actions), &data, Qt::LeftButton, Qt::NoModifier);
            // The drop is sent without a prior drag-enter, so this checks the list's own drop
            // handling.
            QCoreApplication::sendEvent(view->viewport(), &e);
            QCOMPARE(e.isAccepted(), taken);
            if (e.isAccepted())
                QCOMPARE(e.dropAction(), Qt::CopyAction);
        }
        // Lists are checked as empty only for refusals, since a taken drop of /tmp/a.mp3 may add
        // to them.
        if (!taken) {
            QVERIFY(s.form->session().lists().fileList().isEmpty());
            QVERIFY(s.form->session().lists().folderList().isEmpty());
        }
    }

    void dropsOnTheFileList()
    {
        // One entry is there before the drops, to show they append rather than replace.
        Shown s({QStringLiteral("/earlier.mp3")});
        const QString root = s.fx.home.makeDir(QStringLiteral("drop"));
        const QString text = touchFile(root + QStringLiteral("/read me.txt"));
        QDir(root).mkpath(QStringLiteral("A/Deeper"));
        QDir(root).mkpath(QStringLiteral("B"));
        const QString a1 = touchFile(root + QStringLiteral("/A/cover.jpg"));
        touchFile(root + QStringLiteral("/A/~lock.mp3"));
        touchFile(root + QStringLiteral("/A/.hidden.mp3"));
        const QString a2 = touchFile(root + QStringLiteral("/A/Deeper/track.flac"));
        const QString b1 = touchFile(root + QStringLiteral("/B/b.mp3"));
        // The spy is created after Shown's start-up rebuild, so it counts only the rebuilds the
        // drops cause.
        QSignalSpy rebuilt(&s.form->session().lists(), &Lists::rebuilt);

        // A plain text file, appended as dropped; then the same file again.
        QCOMPARE(drop(control<QTreeView>(*s.form, "ListView1"), {text}), Qt::CopyAction);
        // Dropping a file already listed adds it again; duplicates are kept.
        QCOMPARE(drop(control<QTreeView>(*s.form, "ListView1"), {text}), Qt::CopyAction);
        QVERIFY(settled(*s.form));
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"/earlier.mp3", text, text}));

        // Two folders in one drop: each tree once, in the drop's order, with
        // the music files only (as the add command takes them), none starting
        // with "~" and none hidden.
        QCOMPARE(drop(control<QTreeView>(*s.form, "ListView1"), {root + "/B", root + "/A"}), Qt::CopyAction);
        QVERIFY(settled(*s.form));
        // A's folder offers cover.jpg, ~lock.mp3, .hidden.mp3 and Deeper/track.flac, and none of
        // them comes in, so B's file is the only addition.
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"/earlier.mp3", text, text, b1}));
        QVERIFY(!s.form->session().lists().fileList().items().contains(a1));
        QVERIFY(!s.form->session().lists().fileList().items().contains(a2));
        // Folders dropped on the file list never become folder entries.
        QCOMPARE(s.form->session().lists().folderList().count(), 0);
        QCOMPARE(s.form->session().lists().playList().items(), s.form->session().lists().fileList().items());
        // One rebuild for each of the three drops.
        QCOMPARE(rebuilt.count(), 3);
        // Nothing dropped was touched.
        QVERIFY(QFile::exists(text) && QFile::exists(a1) && QFile::exists(b1));
    }

    void aFolderDroppedOnTheFolderListBecomesAnEntry()
    {
        Shown s;
        const QString root = s.fx.home.makeDir(QStringLiteral("drop"));
        QDir(root).mkpath(QStringLiteral("Album/CD2"));
        const QString song = touchFile(root + QStringLiteral("/Album/CD2/song.mp3"));
        const QString loose = touchFile(root + QStringLiteral("/loose.mp3"));

        // On the folder list, a folder becomes an entry while a file in the same drop goes to the
        // file list.
        QCOMPARE(drop(control<QTreeView>(*s.form, "ListView3"), {root + "/Album", loose}), Qt::CopyAction);
        // Both entries are there at once, before the rebuild has finished.
        QCOMPARE(s.form->session().lists().folderList().items(), QStringList{root + "/Album/"});
        QCOMPARE(s.form->session().lists().fileList().items(), QStringList{loose});
        QVERIFY(settled(*s.form));
        // The play list takes the folder's file from its CD2 subfolder, after the listed file.
        QCOMPARE(s.form->session().lists().playList().items(), (QStringList{loose, song}));
    }

    // "@" stands for the drop folder; the command line's working folder is
    // its parent.
    void aFolderOnTheCommandLineGivesTheDropsEntry_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("relative");
        // The relative form is taken from the home folder, which the test passes as the working
        // folder.
        QTest::newRow("plain") << "@/Album"
                               << "drop/Album";
        QTest::newRow("space and hash") << "@/Best of #1"
                                        << "drop/Best of #1";
        QTest::newRow("trailing slash") << "@/Album/"
                                        << "drop/Album/";
        QTest::newRow("doubled slash inside") << "@//Album/CD2"
                                              << "drop//Album/CD2";
        // Linked is a link to Album made below; the entry must keep the link's own name.
        QTest::newRow("symbolic link kept") << "@/Linked"
                                            << "drop/Linked";
    }
    void aFolderOnTheCommandLineGivesTheDropsEntry()
    {
        QFETCH(QString, dropped);
        QFETCH(QString, relative);
        Shown s;
        const QString root = s.fx.home.makeDir(QStringLiteral("drop"));
        QVERIFY(QDir(root).mkpath(QStringLiteral("Album/CD2")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("Best of #1")));
        QVERIFY(QFile::link(root + QStringLiteral("/Album"), root + QStringLiteral("/Linked")));
        // Only the first "@" of each row is replaced, and there is only one.
        dropped.replace(QLatin1Char('@'), root);

        QCOMPARE(drop(control<QTreeView>(*s.form, "ListView3"), {dropped}), Qt::CopyAction);
        QCOMPARE(s.form->session().lists().folderList().count(), 1);
        const QString entry = s.form->session().lists().folderList().item(1);
        // Whatever the spelling dropped, the stored entry ends in one slash and has no doubled
        // slash.
        QVERIFY2(entry.endsWith(QLatin1Char('/')) && !entry.contains(QLatin1String("//")), qPrintable(entry));

        // Absolute, relative and as a file URL: each the drop's entry.
        const QStringList given{dropped, relative, QUrl::fromLocalFile(dropped).toString(QUrl::FullyEncoded)};
        s.form->session().addCommandLinePaths(given, s.fx.home.path());
        // The drop's entry plus the three command-line forms make four identical entries;
        // duplicates are kept.
        QCOMPARE(s.form->session().lists().folderList().items(), QStringList(4, entry));
        QVERIFY(s.form->session().lists().fileList().isEmpty());
        QVERIFY(s.fx.boxes.messages().isEmpty());
    }

    void draggingAnEntryAlongTheFileList()
    {
        // Bare names, not files: reordering never touches the disk.
        Shown s({"A", "B", "C", "D"});
        QTreeView *view = control<QTreeView>(*s.form, "ListView1");
        const QString before = s.fx.stored(QStringLiteral("Files"));

        // Pressing on an entry shows drag.ico's bitmap cursor.
        mouse(view, QEvent::MouseButtonPress, rowCentre(view, 1), MidY, Qt::LeftButton);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::BitmapCursor);
        // The carried A swaps places with the hovered D instead of shifting the others: {A,B,C,D}
        // becomes {D,B,C,A}, and the selection follows A to position 4.
        mouse(view, QEvent::MouseMove, rowCentre(view, 4), MidY, Qt::LeftButton);
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"D", "B", "C", "A"}));
        QCOMPARE(s.form->session().lists().fileList().selectedPosition(), 4);
        // Moving back to row 3 swaps A with C: {D,B,C,A} becomes {D,B,A,C}.
        mouse(view, QEvent::MouseMove, rowCentre(view, 3), MidY, Qt::LeftButton);
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"D", "B", "A", "C"}));
        QCOMPARE(s.form->session().lists().fileList().selectedPosition(), 3);
        // The order is saved once the drag ends, not at every step, nor from
        // the event loop meanwhile.
        QVERIFY(passPostedEvents());
        QCOMPARE(s.fx.stored(QStringLiteral("Files")), before);

        mouse(view, QEvent::MouseButtonRelease, rowCentre(view, 3), MidY, Qt::NoButton);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
        // QTRY allows the save to be posted after the release instead of being written at once.
        QTRY_COMPARE(s.fx.stored(QStringLiteral("Files")), ListFormats::fileListText({"D", "B", "A", "C"}));
        // No rebuild: the play list keeps the old order until the next one.
        QVERIFY(!s.form->session().lists().isBusy());
        QCOMPARE(s.form->session().lists().playList().items(), (QStringList{"A", "B", "C", "D"}));
        // Neither press nor release played anything.
        QVERIFY(s.fx.player->loads.isEmpty());
    }

    void aPressBesideTheEntriesAfterStartUpMovesNothing()
    {
        // Without drag.ico the pointer stays as it was, silently.
        Shown s({"A", "B", "C"}, false);
        QTreeView *view = control<QTreeView>(*s.form, "ListView1");
        // 20 px in from the left and 3 px above the bottom of the viewport, below the three
        // entries.
        const QPoint blank(20, view->viewport()->height() - 3);
        QVERIFY(!view->indexAt(blank).isValid());

        // Straight after start-up no entry has been clicked, so a press on blank space carries
        // nothing through the moves.
        mouse(view, QEvent::MouseButtonPress, blank, MidY, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, rowCentre(view, 1), MidY, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, rowCentre(view, 3), MidY, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, rowCentre(view, 3), MidY, Qt::NoButton);
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"A", "B", "C"}));

        // Once an entry was clicked, a press beside the entries carries it.
        mouse(view, QEvent::MouseButtonPress, rowCentre(view, 1), MidY, Qt::LeftButton);
        // Without drag.ico the cursor is not the bitmap one, and no error is shown for the missing
        // icon.
        QVERIFY(view->viewport()->cursor().shape() != Qt::BitmapCursor);
        mouse(view, QEvent::MouseButtonRelease, rowCentre(view, 1), MidY, Qt::NoButton);
        // The press on blank space now carries A, the entry clicked last, which swaps with C at
        // row 3 to give {C,B,A}.
        mouse(view, QEvent::MouseButtonPress, blank, MidY, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, rowCentre(view, 3), MidY, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, rowCentre(view, 3), MidY, Qt::NoButton);
        QCOMPARE(s.form->session().lists().fileList().items(), (QStringList{"C", "B", "A"}));
        QVERIFY(s.fx.boxes.errors().isEmpty());
    }

    // Near the list's own top or bottom edge the list scrolls, wherever the
    // window stands on the screen.
    void theListScrollsNearItsEdges_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("top edge shows the entry above") << -1;
        QTest::newRow("middle stays") << 0;
        QTest::newRow("bottom edge shows the entry below") << 1;
    }

    void theListScrollsNearItsEdges()
    {
        QFETCH(int, direction);
        QStringList many;
        // Names /m/01.mp3 to /m/40.mp3, zero-padded to two digits.
        for (int i = 1; i <= 40; ++i)
            many << QStringLiteral("/m/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        Shown s(many);
        QTreeView *view = control<QTreeView>(*s.form, "ListView1");
        // Row 20 goes to the top, so there are entries both above and below the visible part.
        view->scrollTo(s.form->session().lists().fileList().index(19, 0), QAbstractItemView::PositionAtTop);
        const int height = view->viewport()->height();
        // 2 px inside the top edge, 2 px inside the bottom edge, or the middle.
        const int y = direction < 0 ? 2 : (direction > 0 ? height - 2 : height / 2);
        // hovered is 1-based; it must exceed 1 so that an entry exists above it.
        const int hovered = view->indexAt(QPoint(5, y)).row() + 1;
        QVERIFY(hovered > 1);
        // The carried entry is the neighbour on the side away from the edge, so the single move
        // swaps it into the hovered place.
        const int carried = direction < 0 ? hovered + 1 : hovered - 1;
        const int scrolled = view->verticalScrollBar()->value();
        // Far down the screen, where the design's screen rows would always scroll down.
        const int screenY = 900;

        mouse(view, QEvent::MouseButtonPress, rowCentre(view, carried), screenY, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, QPoint(5, y), screenY, Qt::LeftButton);
        // After the move the hovered position holds the carried entry.
        QCOMPARE(s.form->session().lists().fileList().item(hovered), many.at(carried - 1));
        const int now = view->verticalScrollBar()->value();
        // The sign of the scroll-bar change must equal the direction; the middle row leaves it
        // unchanged.
        QCOMPARE(now == scrolled ? 0 : (now > scrolled ? 1 : -1), direction);
        if (direction != 0) {
            // After scrolling, the entry beyond the hovered one in that direction lies wholly
            // inside the viewport.
            const QRect neighbour = view->visualRect(s.form->session().lists().fileList().index(hovered - 1 + direction, 0));
            QVERIFY(view->viewport()->rect().contains(neighbour));
        }
        mouse(view, QEvent::MouseButtonRelease, QPoint(5, y), screenY, Qt::NoButton);
    }
};

QTEST_MAIN(TestForm1Adding)
#include "test_form1_adding.moc"
