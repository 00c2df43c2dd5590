/*
 * Checks Form1's look and its place on the desktop: geometry, size, fonts, captions, columns, tab
 * order, hover pointer, the help box and accessible names. The X11 cases read the title, icon and
 * class back from the X server through xcb in windowProperty, and they skip on any other platform.
 * The image-plugin case is declared first because it inspects every plugin the process has mapped
 * so far, and later cases could load more.
 */
#include "HelpText.h"
#include "adding/Choosers.h"
#include "names/ApplicationId.h"
#include "support/Form1Fixture.h"
#include "trap/MessageBoxes.h"

#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QTreeView>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Sends a synthetic mouse move with no button held, at (2, 2) inside w, straight to w. sendEvent
// delivers it before returning, so the hover handling has run when the call ends and the real
// pointer never moves.
void moveOver(QWidget *w)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A property of a window as the desktop's window manager reads it.
QByteArray windowProperty(QWidget *w, const QByteArray &name)
{
    // Returns an empty array when the application is not on X11, when the atom cannot be interned,
    // or when the property query gets no reply.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QByteArray();
    xcb_connection_t *c = x11->connection();
    // With only_if_exists set to 0 the atom is created if the server lacks it. Replies are
    // allocated by xcb and must be freed by the caller.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return QByteArray();
    // Any property type is accepted. The length is counted in 32-bit units, so 1 << 20 allows up
    // to 4 MiB, while a 256×256 icon needs 65,538 words.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr);
    // The atom reply is no longer needed once the property request has been sent.
    std::free(atom);
    if (!reply)
        return QByteArray();
    // xcb_get_property_value_length gives bytes, not items, so the copy holds the whole raw value.
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The title the desktop's window manager reads for a window.
QString desktopTitle(QWidget *w)
{
    // _NET_WM_NAME carries the title as UTF-8.
    return QString::fromUtf8(windowProperty(w, "_NET_WM_NAME"));
}

}

class TestForm1Window : public QObject
{
    Q_OBJECT

private slots:
    // First of all, before any other case could load a plugin: drawing the
    // window (its group boxes' frames among it) reads no picture in a way
    // that loads every image plugin. Only the cursor's ICO reader may come.
    void drawingTheWindowLoadsNoImagePluginsButIco()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // grab paints the whole window, so every child, group box frames included, has drawn at
        // least once before the plugins are counted.
        QVERIFY(!form.grab().isNull());
        // /proc/self/maps lists each file mapped into the process, often more than once; the set
        // keeps each plugin a single time.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QSet<QString> plugins;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype at = line.indexOf("/imageformats/");
            // "/imageformats/" is 14 characters, so skipping them leaves just the plugin's file
            // name.
            if (at >= 0)
                plugins.insert(QString::fromUtf8(line.mid(at + 14)));
        }
        // The ICO reader is the one plugin allowed, for the cursor file.
        plugins.remove(QStringLiteral("libqico.so"));
        // On failure, the message lists every unexpected plugin.
        QVERIFY2(plugins.isEmpty(), qPrintable(QStringList(plugins.begin(), plugins.end()).join(QLatin1Char(' '))));
    }

    void controlsStandWhereTheLayoutPutsThem_data()
    {
        // Rectangles are given in twips, 15 to a pixel. Controls inside a frame are placed
        // relative to that frame.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("ListView1") << "ListView1" << QRect(120, 120, 7800, 1335);
        QTest::newRow("PushButton5") << "PushButton5" << QRect(120, 1550, 3840, 405);
        QTest::newRow("PushButton3") << "PushButton3" << QRect(4080, 2060, 3840, 405);
        QTest::newRow("ListView3") << "ListView3" << QRect(120, 2560, 7800, 1335);
        QTest::newRow("PushButton9") << "PushButton9" << QRect(4080, 4500, 3840, 405);
        QTest::newRow("Frame1") << "Frame1" << QRect(120, 4950, 7800, 705);
        QTest::newRow("Option2 in Frame1") << "Option2" << QRect(2280, 300, 1695, 255);
        QTest::newRow("Text1 in Frame4") << "Text1" << QRect(240, 300, 7320, 345);
        QTest::newRow("Slider1 in Frame3") << "Slider1" << QRect(540, 300, 6555, 315);
        QTest::newRow("Label3 in Frame3") << "Label3" << QRect(7170, 345, 405, 225);
        QTest::newRow("PushButton7") << "PushButton7" << QRect(4080, 8610, 3840, 405);
        QTest::newRow("PushButton8") << "PushButton8" << QRect(120, 9120, 7800, 405);
    }
    void controlsStandWhereTheLayoutPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        Form1Fixture fx;
        Form1 &form = fx.load();
        auto *w = form.findChild<QWidget *>(name);
        QVERIFY(w);
        // For example, ListView1's 120, 120, 7800, 1335 twips become 8, 8, 520, 89 pixels after
        // qRound.
        const QRect px(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0), qRound(twips.width() / 15.0),
                       qRound(twips.height() / 15.0));
        QCOMPARE(w->geometry(), px);
    }

    void windowIsFixedWithoutMaximise()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // The designed window with one row more, for the now-playing line.
        QCOMPARE(form.size(), QSize(536, 642 + Form1::NowPlayingRowHeight));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.font().family(), QStringLiteral("Arial"));
        QVERIFY(form.font().bold());
        // 11.25 points is not a whole number, so the font size is compared as a real.
        QCOMPARE(control<QPushButton>(form, "PushButton1")->font().pointSizeF(), 11.25);
    }

    void captionsAndColumns()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        QCOMPARE(control<QPushButton>(form, "PushButton1")->text(), QStringLiteral("Start Playing (Ctrl+Shift+X)"));
        QCOMPARE(control<QPushButton>(form, "PushButton4")->text(), QStringLiteral("Pause (Ctrl+Shift+C)"));
        QCOMPARE(control<QPushButton>(form, "PushButton8")->text(), QStringLiteral("Delete Current MP3 File To Recycling Bin"));
        QCOMPARE(control<QGroupBox>(form, "Frame4")->title(), QStringLiteral("Play For X Number Of Seconds "));
        QCOMPARE(control<QLabel>(form, "Label2")->text(), QStringLiteral("Min."));
        // The file list's single header and 467-pixel column come from the design, as does the
        // folder list's first column of 453 pixels.
        QCOMPARE(control<QTreeView>(form, "ListView1")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MP3 File(s)"));
        QCOMPARE(control<QTreeView>(form, "ListView1")->columnWidth(0), 467);
        QCOMPARE(control<QTreeView>(form, "ListView3")->model()->columnCount(), 2);
        QCOMPARE(control<QTreeView>(form, "ListView3")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MP3 Folder(s):"));
        QCOMPARE(control<QTreeView>(form, "ListView3")->columnWidth(0), 453);
        // Both list views take their tool tips from the hint constants, while PushButton5 has
        // none.
        QCOMPARE(control<QTreeView>(form, "ListView1")->toolTip(), QLatin1String(Form1::FileListHint));
        QCOMPARE(control<QTreeView>(form, "ListView3")->toolTip(), QLatin1String(Form1::FolderListHint));
        QVERIFY(control<QPushButton>(form, "PushButton5")->toolTip().isEmpty());
    }

    // The desktop shows each caption as it stands, with nothing added.
    void desktopShowsCaptionsExactly_data()
    {
        QTest::addColumn<QString>("caption");
        // Each row is a caption constant used for a box or the file chooser.
        QTest::newRow("error box") << QString::fromLatin1(MessageBoxes::ErrorCaption);
        QTest::newRow("file chooser") << QString::fromLatin1(Choosers::OpenTitle);
        QTest::newRow("message box") << QString::fromLatin1(MessageBoxes::ApplicationTitle);
    }
    void desktopShowsCaptionsExactly()
    {
        QFETCH(QString, caption);
        // Titles are read back from the X server, so other platforms skip this case.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("The window titles are read from the X server.");
        Form1Fixture fx;
        Form1 &form = fx.load();
        // The main window reaches the desktop as exactly "Tessaloop", with nothing added.
        QCOMPARE(desktopTitle(&form), QStringLiteral("Tessaloop"));
        // A plain widget with the Dialog flag becomes its own top-level window, which is enough to
        // see how a caption reaches the window manager.
        QWidget box(&form, Qt::Dialog);
        box.setWindowTitle(caption);
        QCOMPARE(desktopTitle(&box), caption);
    }

    // The program's icon reaches the window manager: _NET_WM_ICON holds
    // width, height and that many pixels, once for each size offered.
    void windowCarriesTheIcon()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("The icon is read from the X server.");
        Form1Fixture fx;
        Form1 &form = fx.load();
        QVERIFY(!form.windowIcon().isNull());
        // Qt is offered a single 256×256 image.
        QCOMPARE(form.windowIcon().availableSizes(), QList<QSize>{QSize(256, 256)});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The property holds, for each image, a width word, a height word and width × height pixel
        // words; a 256×256 image takes 2 + 65,536 words.
        const QByteArray icon = windowProperty(&form, "_NET_WM_ICON");
        // Twelve bytes are three words: width, height and at least one pixel.
        QVERIFY2(icon.size() >= 12, "no _NET_WM_ICON");
        const auto *words = reinterpret_cast<const quint32 *>(icon.constData());
        const qsizetype count = icon.size() / 4;
        QList<QSize> sizes;
        // The loop walks image by image, skipping two header words plus the pixels each time. It
        // checks that each step stays within the property, so a wrong size fails the case instead
        // of reading past the end.
        for (qsizetype at = 0; at + 2 <= count;) {
            const QSize size(static_cast<int>(words[at]), static_cast<int>(words[at + 1]));
            QVERIFY(!size.isEmpty());
            at += 2 + qsizetype(size.width()) * size.height();
            QVERIFY(at <= count);
            sizes << size;
        }
        QVERIFY2(!sizes.isEmpty(), "no icon image");
        // A box the program shows carries it as well.
        QWidget box(&form, Qt::Dialog);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A dialog the program shows carries the icon without setting one itself.
        QVERIFY(!windowProperty(&box, "_NET_WM_ICON").isEmpty());
    }

    // On X11 the desktop finds the window's entry by its class, as the entry
    // names it (the entry's file is named after the program's id).
    void desktopEntryNamesTheWindowsClass()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("The class is read from the X server.");
        Form1Fixture fx;
        Form1 &form = fx.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // WM_CLASS holds two zero-terminated strings, instance then class; the second is the one
        // StartupWMClass has to name.
        const QList<QByteArray> wmClass = windowProperty(&form, "WM_CLASS").split('\0');
        QVERIFY(wmClass.size() >= 2);
        // The entry is read from the source tree's assets as an INI file whose name is
        // ApplicationId followed by .desktop.
        QSettings entry(QStringLiteral(TESSALOOP_SOURCE_DIR "/assets/") + QLatin1String(ApplicationId)
                            + QStringLiteral(".desktop"),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(), QString::fromUtf8(wmClass.at(1)));
    }

    void tabOrderFollowsTheDesign()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // The designed order runs from ListView1 through the buttons, options, slider and text box
        // to ListView3 and PushButton10.
        const QList<QWidget *> order{control<QTreeView>(form, "ListView1"),    control<QPushButton>(form, "PushButton5"), control<QPushButton>(form, "PushButton2"), control<QPushButton>(form, "PushButton1"),
                                     control<QPushButton>(form, "PushButton11"), control<QPushButton>(form, "PushButton3"), control<QPushButton>(form, "PushButton4"), control<QPushButton>(form, "PushButton6"),
                                     control<QPushButton>(form, "PushButton7"),  control<QRadioButton>(form, "Option1"),     control<QRadioButton>(form, "Option2"),     control<QSlider>(form, "Slider1"),
                                     control<QLineEdit>(form, "Text1"),        control<QPushButton>(form, "PushButton8"), control<QPushButton>(form, "PushButton9"), control<QPushButton>(form, "PushButton15"),
                                     control<QPushButton>(form, "PushButton21"), control<QTreeView>(form, "ListView3"),   control<QPushButton>(form, "PushButton10")};
        // The focus chain also holds children that take no focus; keep the controls.
        QList<QWidget *> chain;
        // The loop walks the focus chain once round from ListView1, keeping each listed control at
        // its first appearance. This gives their relative order whatever unlisted widgets lie
        // between them.
        QWidget *w = control<QTreeView>(form, "ListView1");
        do {
            if (order.contains(w) && !chain.contains(w))
                chain.append(w);
            w = w->nextInFocusChain();
        } while (w != control<QTreeView>(form, "ListView1"));
        QCOMPARE(chain, order);
    }

    void hoverPointerRule()
    {
        Form1Fixture fx;
        // The real cursor file is copied into the program folder so the hand cursor can load.
        QVERIFY(QFile::copy(QStringLiteral(TESSALOOP_SOURCE_DIR "/assets/HAND-M.CUR"),
                            fx.programDir.path() + QStringLiteral("/HAND-M.CUR")));
        Form1 &form = fx.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.hasHandCursor());
        QCOMPARE(pointerKind(form), 0);

        moveOver(control<QPushButton>(form, "PushButton5"));
        // Over a button the pointer kind changes from 0 to 99, and the loaded cursor's hot spot is
        // (10, 0).
        QCOMPARE(pointerKind(form), 99);
        QCOMPARE(form.cursor().hotSpot(), QPoint(10, 0));
        moveOver(&form);
        QCOMPARE(pointerKind(form), 0);
        // Moving back onto the form restores the plain arrow.
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

        // From a button onto the slider: the frame comes first and brings the arrow.
        moveOver(control<QPushButton>(form, "PushButton1"));
        QCOMPARE(pointerKind(form), 99);
        // Reaching the slider means passing over its frame first, and the frame resets the kind to
        // 0.
        moveOver(control<QGroupBox>(form, "Frame3"));
        moveOver(control<QSlider>(form, "Slider1"));
        QCOMPARE(pointerKind(form), 0);

        // Labels and the text box leave the pointer as it is.
        moveOver(control<QPushButton>(form, "PushButton7"));
        // Label3 and Text1 leave the kind unchanged, so it is still 99 from PushButton7.
        moveOver(control<QLabel>(form, "Label3"));
        moveOver(control<QLineEdit>(form, "Text1"));
        QCOMPARE(pointerKind(form), 99);

        // The busy hourglass is never replaced by hovering; once the work is
        // over the pointer is the plain one until it moves.
        auto busy = std::make_unique<BusyLists>(form.session().lists().jobs());
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
        moveOver(control<QPushButton>(form, "PushButton5"));
        moveOver(control<QTreeView>(form, "ListView1")->viewport());
        moveOver(control<QTreeView>(form, "ListView3")->viewport());
        moveOver(&form);
        // Hovering over buttons, list views and the form during the work leaves the busy kind in
        // place.
        QCOMPARE(pointerKind(form), 11);
        moveOver(control<QPushButton>(form, "PushButton5"));
        // release returns true and ends the busy state. The kind drops to 0 even though the last
        // move was over a button.
        QVERIFY(busy->release());
        QCOMPARE(pointerKind(form), 0);
        moveOver(&form);
        // Only a fresh move over a button brings the hand back, and a list view's viewport gives
        // the plain kind.
        moveOver(control<QPushButton>(form, "PushButton5"));
        QCOMPARE(pointerKind(form), 99);
        moveOver(control<QTreeView>(form, "ListView3")->viewport());
        QCOMPARE(pointerKind(form), 0);
    }

    void helpShowsTheContactEveryTime()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // sync writes pending settings before the file is read, so the before and after texts
        // compare what is on disk.
        auto settingsText = [&] {
            fx.settings->sync();
            QFile f(fx.home.settingsFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = settingsText();
        control<QPushButton>(form, "PushButton9")->click();
        control<QPushButton>(form, "PushButton9")->click();
        // Two clicks give two identical messages and no error box, and the settings file is
        // unchanged afterwards.
        QCOMPARE(fx.boxes.messages(), (QStringList{HelpText::message(), HelpText::message()}));
        QVERIFY(
            HelpText::message().startsWith(QStringLiteral("Questions? Please contact Team Halvergate at https://")));
        QVERIFY(fx.boxes.errors().isEmpty());
        QCOMPARE(settingsText(), before);
    }

    void controlsCarryTheirCaptionsForScreenReaders()
    {
        Form1Fixture fx;
        Form1 &form = fx.load();
        // Text1 takes its frame's caption without the trailing space as its accessible name, and
        // Slider1 is named "Volume".
        QCOMPARE(control<QLineEdit>(form, "Text1")->accessibleName(), QStringLiteral("Play For X Number Of Seconds"));
        QCOMPARE(control<QSlider>(form, "Slider1")->accessibleName(), QStringLiteral("Volume"));
    }
};

// QTEST_MAIN creates the QApplication these widget cases need.
QTEST_MAIN(TestForm1Window)
#include "test_form1_window.moc"
