#pragma once

#include "commands/RunState.h"

#include <functional>

#include <QCursor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeView;
class ErrorTrap;
class FileListDrag;
class HotKeyCaptions;
class Lists;
class Options;
class SkimSession;
class Transport;

// The main window: a view of the core. It draws the lists, the captions and
// the options from the core's state, shows the pointer (the hourglass while
// list work runs), and hands every command to the core. Its controls keep
// their designer names as object names.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *FileListHint =
        "Double-click item to play it. Move | line to right and out of window to reveal full names.";
    static constexpr const char *TrashTip =
        "Moves the file you hear to the trash (Ctrl+Shift+Delete), and the next file plays. In the first second "
        "after a section followed the one before by itself, it moves the file before, the one you were judging. "
        "When stopped, it moves the selected file of the file list.";
    // The link in the now-playing line that restores the file trashed last.
    static constexpr const char *RestoreLink = "restore";
    // The row the window has beyond the design's, for the now-playing line.
    static constexpr int NowPlayingRowHeight = 46;
    static constexpr const char *FolderListHint =
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
        "reveal full names.";

    explicit Form1(SkimSession &session, QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence; runs once before the window is shown.
    void Form_Load();
    // The shutdown sequence of the close box, or of a close from outside (a
    // signal, the logout), which never waits on a box.
    void Form_QueryUnload(bool fromOutside = false);

    // The core this window shows.
    SkimSession &session() { return m_session; }

    // Timer1's first tick after the window shows arms the hot keys here,
    // under its own error trap.
    void setHotKeyArming(std::function<void(ErrorTrap &)> arm) { m_armHotKeys = std::move(arm); }
    // The captions name the keys the desktop bound; without keys the
    // transport buttons' tips say why and what to bind instead.
    void showHotKeys(const HotKeyCaptions &captions, const QString &missingReason);
    // The hand cursor beside the program could be read.
    bool hasHandCursor() const { return m_handCursor.has_value(); }
    // Shows the window above the others, as the bus's Raise asks.
    // activationToken, when a later start brought one from the desktop,
    // lets a Wayland compositor give the window the focus.
    void raiseWindow(const QString &activationToken = QString());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void setTabOrderChain();
    void connectHandlers();
    void connectSession();
    void connectCollections();
    void addCullingActions(QMenu &menu);
    void addStartActions(QMenu &menu);
    void ApplySkin();
    void showState(RunState state);
    void showPlayMode();
    void showSecondsText(const QString &text);
    void showVolume(int level);
    void showNowPlaying();
    QString keyCaption(const QString &designed) const;
    void GoToItem(const QString &path);
    void ScrollToItem(int index);
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void PushButton10_Click();
    void PushButton11_Click();
    void PushButton15_Click();
    void PushButton21_Click();
    void Option1_Click();
    void Option2_Click();
    void Text1_Change(const QString &text);
    void Slider1_Change(int level);
    void ListView1_Click();
    void ListView3_DblClick();
    void ListView3_KeyDown(int key);
    void applyPointer();
    void hoverOverButton();
    void hoverOverPlain();
    void Timer1_Timer();
    void armHotKeysAfterShow();
    bool addingEvent(QObject *watched, QEvent *event);
    void ListView1_OLEDragDrop(QDropEvent *event);
    void ListView3_OLEDragDrop(QDropEvent *event);
    void ListView1_ItemClick();
    bool ListView1_MouseMove(QMouseEvent *event);
    void ListView1_MouseUp();

    SkimSession &m_session;
    Lists &m_lists;
    Transport &m_transport;
    Options &m_options;
    std::optional<QCursor> m_handCursor;
    QTimer m_Timer1;
    std::function<void(ErrorTrap &)> m_armHotKeys;
    std::unique_ptr<HotKeyCaptions> m_keyCaptions;
    std::unique_ptr<FileListDrag> m_fileListDrag;
    bool m_hotKeysArmed = false;
    bool m_loaded = false;
    bool m_centred = false;
    bool m_pressBelowEntries = false;
    // The pointer is over a button: the hand, unless the lists are busy.
    bool m_overButton = false;

    // The controls, by their designer names.
    QTreeView *ListView1 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QPushButton *PushButton11 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QTreeView *ListView3 = nullptr;
    QPushButton *PushButton15 = nullptr;
    QPushButton *PushButton21 = nullptr;
    QPushButton *PushButton10 = nullptr;
    QPushButton *PushButton9 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QLineEdit *Text1 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLabel *Label2 = nullptr;
    QSlider *Slider1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton7 = nullptr;
    QPushButton *PushButton8 = nullptr;
    QLabel *NowPlayingLine = nullptr;
};

// Opens a folder with the desktop's default file manager.
void openInFileManager(const QString &folder);
