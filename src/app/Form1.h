#pragma once

#include "PointerState.h"
#include "RunState.h"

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
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeView;
class ErrorTrap;
class FileListDrag;
class HotKeyCaptions;
class HotKeyDispatcher;
class PortalHotKeys;
class QDBusConnection;
class SkimSession;
class XcbHotKeys;

// The main window: a view of the core. It draws the lists, the captions, the
// options and the pointer from the core's state and hands every command to
// it. Its controls keep their designer names as object names.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *FileListHint =
        "Double-click item to play it. Move | line to right and out of window to reveal full names.";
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

    // The hand cursor beside the program could be read.
    bool hasHandCursor() const { return m_handCursor.has_value(); }
    // Arms the hot keys at its first tick after the window shows.
    QTimer &timer1() { return m_Timer1; }
    // Null until armed, and on displays without X11.
    XcbHotKeys *hotKeys() { return m_hotKeys.get(); }
    // The desktop portal's keys where there is no X11; null until armed and
    // on X11.
    PortalHotKeys *portalHotKeys() { return m_portalKeys.get(); }
    // Whichever of the two hands presses on; null without either.
    HotKeyDispatcher *hotKeyDispatcher();
    // The bus the program serves on; without X11 the hot keys are asked of
    // the desktop portal there.
    void setSessionBus(const QDBusConnection &bus);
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
    void ApplySkin();
    void showState(RunState state);
    void showVolume(int level);
    void GoToItem(const QString &path);
    void ScrollToItem(int index);
    void Option1_Click();
    void Option2_Click();
    void ListView1_Click();
    void applyPointer(int kind);
    void hoverOverButton();
    void hoverOverPlain();
    void Timer1_Timer();
    void armHotKeysAfterShow();
    void armPortalHotKeys(ErrorTrap &trap);
    void dispatchHotKeys(HotKeyDispatcher &dispatcher);
    void portalHotKeysChanged();
    void showKeyCaptions();
    QString keyCaption(const QString &designed) const;
    void tellNoHotKeys(const QString &reason);
    bool addingEvent(QObject *watched, QEvent *event);
    void ListView1_OLEDragDrop(QDropEvent *event);
    void ListView3_OLEDragDrop(QDropEvent *event);
    void ListView1_ItemClick();
    bool ListView1_MouseMove(QMouseEvent *event);
    void ListView1_MouseUp();

    SkimSession &m_session;
    PointerState &m_pointer;
    std::optional<QCursor> m_handCursor;
    QTimer m_Timer1;
    std::unique_ptr<XcbHotKeys> m_hotKeys;
    std::unique_ptr<PortalHotKeys> m_portalKeys;
    std::unique_ptr<HotKeyCaptions> m_keyCaptions;
    // The connection the program's bus services run on, by name.
    QString m_busConnection;
    std::unique_ptr<FileListDrag> m_fileListDrag;
    bool m_hotKeysArmed = false;
    bool m_loaded = false;
    bool m_centred = false;
    bool m_pressBelowEntries = false;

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
};

// Opens a folder with the desktop's default file manager.
void openInFileManager(const QString &folder);
