#include "CursorFile.h"
#include "Form1.h"
#include "StylePictures.h"
#include "Lifecycle.h"
#include "Lists.h"
#include "Options.h"
#include "SkimSession.h"
#include "files/FileChecks.h"
#include "names/ProductName.h"
#include "settings/SettingsKeys.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTreeView>

// The icon is a resource of this static library; the linker keeps a
// library's resources only when something asks for them.
static void initIconResource()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

int twipsToPixels(int twips)
{
    return qRound(twips / 15.0);
}

}

void Form1::Form_Load()
{
    ErrorTrap trap(m_session.boxes(), QStringLiteral("Form1"), QStringLiteral("Form_Load"));

    trap.step(100, [&] { ApplySkin(); });
    primeStylePictures();
    trap.step(102, [&] { setWindowTitle(QLatin1String(ProductName)); });
    trap.step(102, [&] {
        initIconResource();
        // Read as what it is: left to guess, the reader would load every
        // image plugin there is first (and keep them, with their libraries).
        QImageReader reader(QStringLiteral(":/tessaloop.png"), "png");
        reader.setAutoDetectImageFormat(false);
        const QIcon icon(QPixmap::fromImage(reader.read()));
        if (icon.isNull())
            throw TrapError(TrapErrors::FileNotFound);
        // The boxes and choosers carry it too.
        QGuiApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    });
    // The name the desktop groups the program's windows by. Not the display
    // name: X11 would append that to every other window's caption.
    trap.step(102, [&] { QGuiApplication::setApplicationName(QLatin1String(MessageBoxes::ApplicationTitle)); });

    const QString handPath = m_session.programFolder() + QStringLiteral("/HAND-M.CUR");
    if (trap.test(104, [&] { return IsFilePresent(handPath); }))
        trap.step(106, [&] { m_handCursor = loadCursorFile(handPath); });

    // The sample record; an empty one is taken again, at every start.
    Lifecycle &lifecycle = m_session.lifecycle();
    lifecycle.recordSampleFiles(trap);
    trap.step(126, [&] { lifecycle.createPlayer(); });

    PathListModel &files = m_lists.fileList();
    PathListModel &folders = m_lists.folderList();
    trap.step(128, [&] { files.setHeaders({QStringLiteral("MP3 File(s)")}); });
    trap.step(130, [&] { ListView1->setColumnWidth(0, twipsToPixels(7000)); });
    trap.step(132, [&] { folders.setHeaders({QStringLiteral("MP3 Folder(s):")}); });
    trap.step(134, [&] { folders.setHeaders({QStringLiteral("MP3 Folder(s):"), QString()}); });
    trap.step(136, [&] { ListView3->setColumnWidth(0, twipsToPixels(6800)); });
    trap.step(138, [&] { ListView3->setColumnWidth(1, twipsToPixels(1)); });

    lifecycle.restoreLists(trap);
    trap.step(168, [&] { m_lists.rebuild(); });

    // The options come from the core, which shows them here as it reads them.
    lifecycle.loadOptions(trap);
    trap.step(176, [&] { showVolume(m_options.volumeLevel()); });

    // Timer1 is kept for the hot keys: its first tick arms them.
    trap.step(184, [&] { m_Timer1.start(); });
    trap.step(186, [&] { m_Timer1.setInterval(10); });

    m_loaded = true;
    lifecycle.finishStartUp();
}

void Form1::ApplySkin()
{
    const QString skinPath = m_session.programFolder() + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinPath).isFile())
        return;

    const QColor buttonFace = palette().color(QPalette::Button);
    QList<QWidget *> tinted{this};
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QGroupBox *>(w)
            || qobject_cast<QLabel *>(w))
            tinted.append(w);
    }
    for (QWidget *w : tinted) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, buttonFace);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }

    QFile skin(skinPath);
    if (!skin.open(QIODevice::ReadOnly))
        throw TrapError(TrapErrors::PermissionDenied);
    setStyleSheet(QString::fromUtf8(skin.readAll()));
}

void Form1::Form_QueryUnload(bool fromOutside)
{
    m_session.lifecycle().shutdown(fromOutside ? Lifecycle::CloseCause::Outside : Lifecycle::CloseCause::CloseBox,
                                   [this] { m_Timer1.stop(); });
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_QueryUnload();
    event->accept();
}

void Form1::showEvent(QShowEvent *event)
{
    if (!m_centred) {
        m_centred = true;
        if (QScreen *s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    armHotKeysAfterShow();
    QWidget::showEvent(event);
}
