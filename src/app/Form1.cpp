/*
 * Builds the main window's controls at fixed pixel spots worked out from twips, then wires each
 * user action to one call into the session's parts. Transport buttons give commands through the
 * session's gate, list buttons call Lists, and option controls write Options. The constructor's
 * order matters: controls exist before the tab chain and connections use their pointers, and the
 * file-list drag helper is made last over the same file list model. The list views share their
 * models' selection models, so a click's selection is what Lists reads back as the selected
 * position.
 */
#include "Form1.h"

#include "ButtonCaptions.h"
#include "CommandGate.h"
#include "Culling.h"
#include "HotKeyCaptions.h"
#include "Lists.h"
#include "Options.h"
#include "SkimSession.h"
#include "Transport.h"
#include "drop/FileListDrag.h"

#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeView>

namespace {

// The layout is designed in twips; 15 make a pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height)
{
    // Each value is divided by 15 and rounded on its own; e.g. twips(120, 120, 7800, 1335) gives
    // QRect(8, 8, 520, 89).
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}

QFont arialBold(qreal points)
{
    // Bold Arial at the size given: 9 points for the window, 11.25 for buttons.
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSizeF(points);
    return f;
}

}

// The custom hints give a title bar with system menu, minimise and close but no maximise button,
// matching the fixed size set in buildControls.
Form1::Form1(SkimSession &session, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_session(session)
    , m_lists(session.lists())
    , m_transport(session.transport())
    , m_options(session.options())
    , m_Timer1(this)
    , m_keyCaptions(std::make_unique<HotKeyCaptions>())
{
    setObjectName(QStringLiteral("Form1"));
    // Controls must exist before the tab chain and the connections, which dereference their
    // pointers.
    buildControls();
    setTabOrderChain();
    connectHandlers();
    connectSession();
    connectCollections();
    // Made last, over the same file list model; the file list's viewport events call it on every
    // press, so it must exist before mouse events arrive.
    m_fileListDrag = std::make_unique<FileListDrag>(m_lists.fileList());
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    // The designed window and the now-playing row below it.
    setFixedSize(536, 642 + NowPlayingRowHeight);
    // 536 by 642 + 46 = 688 pixels; the now-playing row, twips(120, 9600, 7800, 660), ends at 640
    // + 44 = 684.
    setFont(arialBold(9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Mouse tracking here and on the children delivers moves with no button held, so the pointer
    // can follow hovering.
    setMouseTracking(true);

    auto makeList = [this](const char *name, PathListModel &model, const QRect &geometry) {
        auto *view = new QTreeView(this);
        view->setObjectName(QLatin1String(name));
        view->setGeometry(geometry);
        view->setModel(&model);
        // The view uses the model's own selection model, so the row picked here is the one Lists
        // reads as the selected position.
        view->setSelectionModel(model.selectionModel());
        view->setRootIsDecorated(false);
        view->setItemsExpandable(false);
        view->setUniformRowHeights(true);
        view->setAllColumnsShowFocus(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // No elision and no stretched last column: long names run past the column edge, and the
        // user widens the column to read them.
        view->setTextElideMode(Qt::ElideNone);
        view->header()->setStretchLastSection(false);
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        return view;
    };
    auto makeButton = [this](const char *name, const char *caption, const QRect &geometry) {
        auto *b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setFont(arialBold(11.25));
        b->setMouseTracking(true);
        b->setAutoDefault(false);
        return b;
    };
    auto makeFrame = [this](const char *name, const char *caption, const QRect &geometry) {
        auto *f = new QGroupBox(QLatin1String(caption), this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(geometry);
        f->setMouseTracking(true);
        return f;
    };

    ListView1 = makeList("ListView1", m_lists.fileList(), twips(120, 120, 7800, 1335));
    ListView1->setToolTip(QLatin1String(FileListHint));
    PushButton5 = makeButton("PushButton5", "Add MP3 File(s)", twips(120, 1550, 3840, 405));
    PushButton2 = makeButton("PushButton2", "Add All MP3 File(s) In Folder", twips(4080, 1550, 3840, 405));
    PushButton11 = makeButton("PushButton11", "Clear List", twips(120, 2060, 3840, 405));
    PushButton3 = makeButton("PushButton3", "Load Sample/Example Files", twips(4080, 2060, 3840, 405));
    ListView3 = makeList("ListView3", m_lists.folderList(), twips(120, 2560, 7800, 1335));
    ListView3->setToolTip(QLatin1String(FolderListHint));
    PushButton15 = makeButton("PushButton15", "Add Folder(s)", twips(120, 3990, 3840, 405));
    PushButton21 = makeButton("PushButton21", "Add All Subfolders In Folder", twips(4080, 3990, 3840, 405));
    PushButton10 = makeButton("PushButton10", "Clear List", twips(120, 4500, 3840, 405));
    PushButton9 = makeButton("PushButton9", "Help", twips(4080, 4500, 3840, 405));

    Frame1 = makeFrame("Frame1", "Random Option", twips(120, 4950, 7800, 705));
    Option1 = new QRadioButton(QStringLiteral("Play randomly"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    // Both radio buttons are children of Frame1, so Qt's auto-exclusivity keeps at most one
    // checked.
    Option1->setGeometry(twips(240, 300, 1695, 255));
    Option2 = new QRadioButton(QStringLiteral("Play in order"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(2280, 300, 1695, 255));

    Frame4 = makeFrame("Frame4", "Play For X Number Of Seconds ", twips(120, 5715, 7800, 825));
    Text1 = new QLineEdit(Frame4);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(240, 300, 7320, 345));
    Text1->setAccessibleName(QStringLiteral("Play For X Number Of Seconds"));

    Frame3 = makeFrame("Frame3", "Volume Control", twips(120, 6600, 7800, 855));
    Label2 = new QLabel(QStringLiteral("Min."), Frame3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips(150, 360, 375, 195));
    Slider1 = new QSlider(Qt::Horizontal, Frame3);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setGeometry(twips(540, 300, 6555, 315));
    // 0 to 100; Slider1_Change puts the value in Frame3's title and in Options.
    Slider1->setRange(0, 100);
    Slider1->setAccessibleName(QStringLiteral("Volume"));
    Label3 = new QLabel(QStringLiteral("Max."), Frame3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twips(7170, 345, 405, 225));

    PushButton1 = makeButton("PushButton1", ButtonCaptions::Start, twips(120, 7590, 7800, 405));
    PushButton4 = makeButton("PushButton4", ButtonCaptions::Pause, twips(120, 8100, 7800, 405));
    PushButton6 = makeButton("PushButton6", ButtonCaptions::Previous, twips(120, 8610, 3840, 405));
    PushButton7 = makeButton("PushButton7", ButtonCaptions::Next, twips(4080, 8610, 3840, 405));
    PushButton8 = makeButton("PushButton8", "Delete Current MP3 File To Recycling Bin", twips(120, 9120, 7800, 405));
    PushButton8->setToolTip(QLatin1String(TrashTip));

    // One row more than the design's window: what plays, and the way back
    // from a trash. A label, so screen readers read it and its text can be
    // selected and copied.
    NowPlayingLine = new QLabel(this);
    NowPlayingLine->setObjectName(QStringLiteral("NowPlayingLine"));
    NowPlayingLine->setGeometry(twips(120, 9600, 7800, 660));
    NowPlayingLine->setAccessibleName(QStringLiteral("Now playing"));
    NowPlayingLine->setTextFormat(Qt::RichText);
    NowPlayingLine->setWordWrap(false);
    NowPlayingLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NowPlayingLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                            | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    NowPlayingLine->setMouseTracking(true);
    // Plain beside the window's bold captions, so the name in bold stands out.
    QFont lineFont = NowPlayingLine->font();
    lineFont.setBold(false);
    NowPlayingLine->setFont(lineFont);

    ListView1->setAccessibleName(QStringLiteral("File list"));
    ListView3->setAccessibleName(QStringLiteral("Folder list"));
    PushButton11->setAccessibleDescription(QStringLiteral("Clears the file list"));
    PushButton10->setAccessibleDescription(QStringLiteral("Clears the folder list"));

    // These widgets' events pass through this window's eventFilter before they arrive; addingEvent
    // acts on the two list viewports' drags and drops and on the file list's mouse.
    for (QWidget *w : std::initializer_list<QWidget *>{ListView1->viewport(), ListView3->viewport(), Frame1, Frame3,
                                                       Frame4, PushButton5, PushButton2, PushButton11, PushButton3,
                                                       PushButton15, PushButton21, PushButton10, PushButton9,
                                                       PushButton1, PushButton4, PushButton6, PushButton7, PushButton8})
        w->installEventFilter(this);

    // Named like the controls, so the timer too is found by its designer name.
    m_Timer1.setObjectName(QStringLiteral("Timer1"));
    // Single shot: each start gives one timeout to Timer1_Timer.
    m_Timer1.setSingleShot(true);
}

void Form1::setTabOrderChain()
{
    // Tab follows this order, not the on-screen layout: start comes right after the two add
    // buttons, and the folder list comes near the end.
    const QList<QWidget *> order{ListView1,    PushButton5,  PushButton2, PushButton1, PushButton11,
                                 PushButton3,  PushButton4,  PushButton6, PushButton7, Option1,
                                 Option2,      Slider1,      Text1,       PushButton8, PushButton9,
                                 PushButton15, PushButton21, ListView3,   PushButton10};
    // Links neighbours, so 19 widgets give 18 setTabOrder calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Form1::connectHandlers()
{
    const auto click = [this](QPushButton *button, void (Form1::*handler)()) {
        connect(button, &QPushButton::clicked, this, handler);
    };
    click(PushButton1, &Form1::PushButton1_Click);
    click(PushButton2, &Form1::PushButton2_Click);
    click(PushButton3, &Form1::PushButton3_Click);
    click(PushButton4, &Form1::PushButton4_Click);
    click(PushButton5, &Form1::PushButton5_Click);
    click(PushButton6, &Form1::PushButton6_Click);
    click(PushButton7, &Form1::PushButton7_Click);
    click(PushButton8, &Form1::PushButton8_Click);
    click(PushButton9, &Form1::PushButton9_Click);
    click(PushButton10, &Form1::PushButton10_Click);
    click(PushButton11, &Form1::PushButton11_Click);
    click(PushButton15, &Form1::PushButton15_Click);
    click(PushButton21, &Form1::PushButton21_Click);
    connect(ListView1, &QTreeView::clicked, this, &Form1::ListView1_Click);
    // toggled fires for the button being unchecked as well; acting only on true gives one Options
    // update per switch, not two.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(&m_lists, &Lists::busyChanged, this, [this](bool busy) {
        // When list work ends, m_overButton is cleared, so the hand does not come back until
        // hovering over a button sets it again.
        if (!busy)
            m_overButton = false;
        applyPointer();
    });
    connect(&m_Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    // Double-clicks and keys on the folder list reach the window through its
    // event filter; so do drops and the file list's mouse.
    ListView3->installEventFilter(this);
    ListView1->viewport()->setAcceptDrops(true);
    ListView3->viewport()->setAcceptDrops(true);
    ListView1->setDragEnabled(false);
    ListView3->setDragEnabled(false);
    // Only the drag's own rule scrolls the file list while an entry moves.
    ListView1->setAutoScroll(false);
    // Each press on an entry runs ListView1_ItemClick, which sets the drag pointer and tells the
    // drag helper.
    connect(ListView1, &QAbstractItemView::pressed, this, &Form1::ListView1_ItemClick);
}

void Form1::PushButton1_Click()
{
    // Transport buttons go through the session's command gate, while list and help buttons call
    // their part directly.
    m_session.gate().give(Command::StartStop);
}

void Form1::PushButton4_Click()
{
    m_session.gate().give(Command::PauseResume);
}

void Form1::PushButton6_Click()
{
    m_session.gate().give(Command::Previous);
}

void Form1::PushButton7_Click()
{
    m_session.gate().give(Command::Next);
}

void Form1::PushButton8_Click()
{
    m_session.gate().give(Command::Trash);
}

void Form1::PushButton5_Click()
{
    m_lists.addFiles();
}

void Form1::PushButton2_Click()
{
    m_lists.addFolderTreeFiles();
}

void Form1::PushButton11_Click()
{
    m_lists.clearFileList();
}

void Form1::PushButton3_Click()
{
    m_lists.loadSampleFiles();
}

void Form1::PushButton15_Click()
{
    m_lists.addFolders();
}

void Form1::PushButton21_Click()
{
    m_lists.addSubfolders();
}

void Form1::PushButton10_Click()
{
    m_lists.clearFolderList();
}

void Form1::PushButton9_Click()
{
    m_session.showHelp();
}

static PlayMode modeOf(const QRadioButton *random, const QRadioButton *inOrder)
{
    // Reads both buttons, so both handlers give the same mode whichever was clicked; Neither when
    // no button is checked yet.
    if (random->isChecked())
        return PlayMode::Random;
    if (inOrder->isChecked())
        return PlayMode::InOrder;
    return PlayMode::Neither;
}

void Form1::Option1_Click()
{
    m_options.setPlayMode(modeOf(Option1, Option2));
}

void Form1::Option2_Click()
{
    m_options.setPlayMode(modeOf(Option1, Option2));
}

void Form1::Text1_Change(const QString &text)
{
    m_options.setSecondsText(text);
}

void Form1::Slider1_Change(int level)
{
    // E.g. level 40 titles the frame "Volume Level = 40" before Options gets the level.
    Frame3->setTitle(QStringLiteral("Volume Level = ") + QString::number(level));
    m_options.setVolumeLevel(level);
}

void Form1::ListView1_Click()
{
    // Plays the entry Lists reports as selected; addingEvent also calls this after a left press
    // and release below the last entry, where no entry is hit.
    m_transport.playEntry(m_lists.fileList().selectedPosition());
}

void Form1::ListView3_DblClick()
{
    m_lists.removeSelectedFolder();
}

void Form1::ListView3_KeyDown(int key)
{
    // Only Delete removes the selected folder; any other key is ignored here.
    if (key == Qt::Key_Delete)
        m_lists.removeSelectedFolder();
}
