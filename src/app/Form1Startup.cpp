#include "CursorFile.h"
#include "Form1.h"
#include "Player.h"
#include "SampleFiles.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "drop/FileListDrag.h"
#include "files/FileChecks.h"
#include "rebuild/PlayListRebuilder.h"
#include "settings/ListFormats.h"
#include "settings/NumberConversion.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "trap/StandardErrorReporter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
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

QString key(const char *name)
{
    return QLatin1String(name);
}

int twipsToPixels(int twips)
{
    return qRound(twips / 15.0);
}

}

void Form1::Form_Load()
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("Form_Load"));

    trap.step(100, [&] { ApplySkin(); });
    trap.step(102, [&] { setWindowTitle(QLatin1String(ProductName)); });
    trap.step(102, [&] {
        initIconResource();
        const QIcon icon(QStringLiteral(":/tessaloop.png"));
        if (icon.isNull())
            throw TrapError(TrapErrors::FileNotFound);
        // The boxes and choosers carry it too.
        QGuiApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    });
    // The name the desktop groups the program's windows by. Not the display
    // name: X11 would append that to every other window's caption.
    trap.step(102, [&] { QGuiApplication::setApplicationName(QLatin1String(MessageBoxes::ApplicationTitle)); });

    const QString handPath = m_services.programFolder + QStringLiteral("/HAND-M.CUR");
    if (trap.test(104, [&] { return IsFilePresent(handPath); }))
        trap.step(106, [&] { m_handCursor = loadCursorFile(handPath); });

    // The sample record; an empty one is taken again, at every start.
    auto recordIfEmpty = [&](int line) {
        if (trap.test(line, [&] { return m_settings.get(key(SettingsKeys::Snapshot)).isEmpty(); }))
            trap.step(line, [&] { RecordSampleFiles(m_services.programFolder, m_settings); });
    };
    recordIfEmpty(108);
    recordIfEmpty(124);

    trap.step(126, [&] { createPlayer(); });

    trap.step(128, [&] { m_fileList.setHeaders({QStringLiteral("MP3 File(s)")}); });
    trap.step(130, [&] { ListView1->setColumnWidth(0, twipsToPixels(7000)); });
    trap.step(132, [&] { m_folderList.setHeaders({QStringLiteral("MP3 Folder(s):")}); });
    trap.step(134, [&] { m_folderList.setHeaders({QStringLiteral("MP3 Folder(s):"), QString()}); });
    trap.step(136, [&] { ListView3->setColumnWidth(0, twipsToPixels(6800)); });
    trap.step(138, [&] { ListView3->setColumnWidth(1, twipsToPixels(1)); });

    QString text;
    trap.step(140, [&] { text = m_settings.get(key(SettingsKeys::Files)); });
    if (!trap.test(142, [&] { return text.isEmpty(); }))
        trap.step(144, [&] { m_fileList.appendMany(ListFormats::restoreFileList(text, IsFilePresent)); });

    trap.step(156, [&] { text = m_settings.get(key(SettingsKeys::FolderList)); });
    if (!text.isEmpty())
        trap.step(158, [&] { m_folderList.appendMany(ListFormats::restoreFolderList(text)); });

    trap.step(168, [&] { m_rebuilder->CorrelateListviewsWrapper(); });

    trap.step(170, [&] {
        Option1->setChecked(
            NumberConversion::strictNumber(m_settings.get(key(SettingsKeys::Option1), QStringLiteral("1"))) == 1);
    });
    trap.step(172, [&] {
        Option2->setChecked(
            NumberConversion::strictNumber(m_settings.get(key(SettingsKeys::Option2), QStringLiteral("0"))) == 1);
    });
    trap.step(174, [&] {
        const double v = NumberConversion::roundHalfEven(
            NumberConversion::lenientNumber(m_settings.get(key(SettingsKeys::VolumeLevel), QStringLiteral("50"))));
        if (v < Slider1->minimum() || v > Slider1->maximum())
            throw TrapError(TrapErrors::InvalidPropertyValue);
        Slider1->setValue(static_cast<int>(v));
    });
    trap.step(176, [&] { Frame3->setTitle(QStringLiteral("Volume Level = ") + QString::number(Slider1->value())); });
    trap.step(178, [&] { m_player->setVolume(TransportCommands::SliderToVolume(Slider1->value())); });
    trap.step(182, [&] { m_sequencer->state().HoldCurrentItem = true; });

    // Timer1 is kept for the hot keys: its first tick arms them.
    trap.step(184, [&] { m_Timer1.start(); });
    trap.step(186, [&] { m_Timer1.setInterval(10); });
    trap.step(188, [&] { Text1->setText(m_settings.get(key(SettingsKeys::Text1), QStringLiteral("10"))); });

    m_loaded = true;
    announceUnreadableSettings();
}

void Form1::ApplySkin()
{
    const QString skinPath = m_services.programFolder + QStringLiteral("/x/o.cjs");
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

// With writeNow each list goes to disk at its own step, so a failed write is
// reported at the step that stored the list.
void Form1::saveLists(ErrorTrap *trap, bool writeNow)
{
    const auto store = [&](const char *name, const QString &text) {
        m_settings.save(key(name), text);
        if (writeNow && !m_settings.sync())
            throw TrapError(m_settings.writeError().toStdString());
    };
    QString files;
    QString folders;
    trap->step(108, [&] { files = ListFormats::fileListText(m_fileList.items()); });
    trap->step(116, [&] { store(SettingsKeys::Files, files); });
    trap->step(118, [&] { folders = ListFormats::folderListText(m_folderList.items()); });
    trap->step(126, [&] { store(SettingsKeys::FolderList, folders); });
}

void Form1::scheduleListSave()
{
    // Once per command, however many items it changed: the save runs when
    // control is back in the event loop, and the write follows it.
    if (!m_loaded || m_listSaveQueued || m_shuttingDown)
        return;
    if (m_fileListDrag && m_fileListDrag->isDragging()) {
        m_listSaveAfterDrag = true;
        return;
    }
    m_listSaveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_listSaveQueued = false;
        if (m_shuttingDown)
            return;
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("SaveLists"));
        saveLists(&trap);
    });
}

void Form1::Form_QueryUnload(CloseCause cause)
{
    StandardErrorReporter toStandardError;
    ErrorReporter &reporter = cause == CloseCause::Outside ? static_cast<ErrorReporter &>(toStandardError)
                                                           : static_cast<ErrorReporter &>(m_boxes);
    if (m_shuttingDown) {
        // The close box's shutdown waits on one of its boxes: a signal or the
        // logout saves once more without asking and ends the process.
        if (cause == CloseCause::Outside && !m_endingFromOutside) {
            m_endingFromOutside = true;
            ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
            saveLists(&trap, true);
            trap.step(134, [&] {
                if (m_services.endProcess)
                    m_services.endProcess();
            });
        }
        return;
    }
    m_shuttingDown = true;
    ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));

    trap.step(100, [&] {
        if (m_player && m_player->State() != Player::Stopped)
            m_player->StopPlaying();
    });
    trap.step(102, [&] { m_Timer1.stop(); });
    saveLists(&trap, true);
    trap.step(134, [&] {
        if (m_services.endProcess)
            m_services.endProcess();
    });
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
