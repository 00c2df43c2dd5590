#pragma once

#include "PathListModel.h"
#include "PlayList.h"
#include "PointerState.h"
#include "SequencerHost.h"
#include "names/ProductName.h"
#include "settings/SaveFailureNotice.h"

#include <QCursor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTreeView;
class MessageBoxes;
class SettingsStore;
class ErrorTrap;
class ListCommands;
class ListJobRunner;
class Player;
class PlayListRebuilder;
class PlayListWait;
class RandomSource;
class SectionSequencer;
class TransportCommands;
class MprisService;
class QDBusConnection;
class XcbHotKeys;
class AddCommands;
class Choosers;
class FileListDrag;
class ListDrops;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;

// What the window needs from outside; tests hand in their own.
struct Form1Services
{
    SettingsStore *settings = nullptr;
    MessageBoxes *boxes = nullptr;
    // The folder that holds the executable and the files beside it.
    QString programFolder;
    // Ends the process at once; the shutdown calls it last.
    std::function<void()> endProcess;
    // Makes the player at start-up.
    std::function<std::unique_ptr<Player>()> makePlayer;
    // Where the sequencer's chance comes from.
    RandomSource *random = nullptr;
    // Shows a folder in the user's file manager (openInFileManager in the
    // program); left empty, nothing is opened.
    std::function<void(const QString &)> openFolder;
    // The file and folder choosers of the add commands; Qt's dialogs when none.
    Choosers *choosers = nullptr;
};

// Opens a folder with the desktop's default file manager.
void openInFileManager(const QString &folder);

// The main window: builds the controls, restores and saves the lists and
// options, and hands every command to the room that owns it.
class Form1 : public QWidget, public SequencerHost
{
    Q_OBJECT

public:
    static constexpr const char *FileListHint =
        "Double-click item to play it. Move | line to right and out of window to reveal full names.";
    static constexpr const char *FolderListHint =
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
        "reveal full names.";

    explicit Form1(Form1Services services, QWidget *parent = nullptr);
    ~Form1() override;

    // The start-up sequence; runs once before the window is shown.
    void Form_Load();
    // Where a close request comes from. Only the close box may show boxes: a
    // signal or the logout must end the process without waiting on anyone.
    enum class CloseCause { CloseBox, Outside };
    // The shutdown sequence; saves the lists and ends the process.
    void Form_QueryUnload(CloseCause cause = CloseCause::CloseBox);

    PathListModel &fileList() { return m_fileList; }
    PathListModel &folderList() { return m_folderList; }
    PlayList &playList() { return m_playList; }
    PointerState &pointer() { return m_pointer; }
    bool hasHandCursor() const { return m_handCursor.has_value(); }
    QTimer &timer1() { return m_Timer1; }
    QTimer &sectionTimer() { return m_tmrTimer; }
    Player *player() { return m_player.get(); }
    SectionSequencer *sequencer() { return m_sequencer.get(); }
    PlayListRebuilder &rebuilder() { return *m_rebuilder; }

    // Serves the media-player interface on the bus; false without one.
    bool startMpris(const QDBusConnection &bus);
    MprisService *mpris() { return m_mpris; }
    // Paths given on the command line join the lists, as dropped ones do.
    void addCommandLinePaths(const QStringList &arguments, const QString &workingFolder);

    // The controls keep their designer names.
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

    // Command handlers.
    void PushButton1_Click();
    void PushButton4_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton9_Click();
    void PushButton10_Click();
    void PushButton11_Click();
    void PushButton3_Click();
    void PushButton8_Click();
    void ListView1_Click();
    void ListView3_DblClick();
    void ListView3_KeyDown(int key);
    void Option1_Click();
    void Option2_Click();
    void Text1_Change();
    void Slider1_Change();
    void tmrTimer_Timer();
    // Arms the hot keys at the first tick after the window is shown.
    void Timer1_Timer();
    // Runs the command of hot-key row 0 to 4.
    void ProcessMessages(int row);
    // Null until armed, and on displays without X11.
    XcbHotKeys *hotKeys() { return m_hotKeys.get(); }
    void PushButton5_Click();
    void PushButton2_Click();
    void PushButton15_Click();
    void PushButton21_Click();
    void ListView1_OLEDragOver(QDragMoveEvent *event);
    void ListView3_OLEDragOver(QDragMoveEvent *event);
    void ListView1_OLEDragDrop(QDropEvent *event);
    void ListView3_OLEDragDrop(QDropEvent *event);
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    bool ListView1_MouseMove(QMouseEvent *event);
    void ListView1_MouseUp();

    // What the sequencer asks of the window.
    PlayMode playMode() const override;
    QString secondsText() const override;
    void enableSectionTimer() override;
    void GoToItem(const QString &path) override;
    void ScrollToItem(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void setTabOrderChain();
    void connectHandlers();
    void ApplySkin();
    void saveOptions();
    void saveLists(ErrorTrap *trap, bool writeNow = false);
    void scheduleListSave();
    void connectSettingsWrites();
    void scheduleSettingsWrite();
    void writeSettings();
    void announceUnreadableSettings();
    void applyPointer(int kind);
    void hoverOverButton();
    void hoverOverPlain();
    void createPlayer();
    void showTransportCaptions();
    void runTransportCommand(void (TransportCommands::*command)());
    void updateSectionTimer();
    void connectPlaylistHandlers();
    void connectPlaybackHandlers();
    void refreshMpris();
    void mprisSectionStarted();
    void connectHotKeys();
    void armHotKeysAfterShow();
    void connectExtrasHandlers();
    void connectAddingHandlers();
    void connectCollections();
    bool addingEvent(QObject *watched, QEvent *event);

    Form1Services m_services;
    SettingsStore &m_settings;
    MessageBoxes &m_boxes;

    PathListModel m_fileList;
    PathListModel m_folderList;
    PlayList m_playList;
    PointerState m_pointer;
    std::optional<QCursor> m_handCursor;

    QTimer m_Timer1;
    QTimer m_tmrTimer;
    std::unique_ptr<ListJobRunner> m_listJobs;
    std::unique_ptr<PlayListRebuilder> m_rebuilder;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<SectionSequencer> m_sequencer;
    std::unique_ptr<TransportCommands> m_transport;
    std::unique_ptr<PlayListWait> m_playListWait;
    SaveFailureNotice m_saveNotice;
    bool m_settingsWriteQueued = false;
    bool m_endingFromOutside = false;
    std::unique_ptr<XcbHotKeys> m_hotKeys;
    bool m_hotKeysArmed = false;
    std::unique_ptr<Choosers> m_ownChoosers;
    std::unique_ptr<AddCommands> m_addCommands;
    std::unique_ptr<ListDrops> m_listDrops;
    std::unique_ptr<FileListDrag> m_fileListDrag;
    // A list change during an in-list drag is saved when the drag ends.
    bool m_listSaveAfterDrag = false;
    bool m_loaded = false;
    bool m_listSaveQueued = false;
    bool m_shuttingDown = false;
    bool m_centred = false;
    MprisService *m_mpris = nullptr;
};
