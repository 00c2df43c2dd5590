#include "Form1.h"

#include "Lists.h"
#include "Options.h"
#include "CommandGate.h"
#include "Culling.h"
#include "Hooks.h"
#include "Rounds.h"
#include "SkimSession.h"
#include "playfiles/PlayListSave.h"
#include "scan/MusicRule.h"

#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTreeView>

namespace {

// The one choice of what counts as music, checked for all audio.
constexpr const char *AllAudioText = "All Audio Files, Not Only MP3";
constexpr const char *RestoreText = "Restore the Last Trashed File";
constexpr const char *KeepText = "Keep the Playing File";
constexpr const char *ChooseKeepListText = "Choose the Keep List\u2026";
constexpr const char *NewRoundText = "Start a New Round";
constexpr const char *SkipSilentStartsText = "Skip Silent Starts";
constexpr const char *StartAtHookText = "Start at the Hook";
constexpr const char *FindHooksText = "Find Hooks Now";

}

// The two lists' context menu: what counts as music, the file list as a
// play list, a new round of random play, and where sections start. A menu rather than a control,
// so the window keeps its layout.
void Form1::connectCollections()
{
    // The way back from a trash, from anywhere in the window.
    auto *restore = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    restore->setObjectName(QStringLiteral("RestoreShortcut"));
    connect(restore, &QShortcut::activated, this, [this] { m_session.gate().give(Command::Restore); });

    for (QTreeView *list : {ListView1, ListView3}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            // The menu takes the button's release: the press's drag, and the
            // list saves it holds back, end here as they would at the release.
            if (list == ListView1)
                ListView1_MouseUp();
            // Shown without a loop of its own; its actions run from the window's.
            auto *menu = new QMenu(this);
            menu->setObjectName(QStringLiteral("ListMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *allAudio = menu->addAction(QLatin1String(AllAudioText));
            allAudio->setCheckable(true);
            allAudio->setChecked(m_options.musicRule().kind() == MusicRule::AllAudio);
            connect(allAudio, &QAction::toggled, &m_options, [this](bool all) {
                m_options.setMusicRule(all ? MusicRule::AllAudio : MusicRule::Mp3Only);
            });
            addCullingActions(*menu);
            QAction *save = menu->addAction(QString::fromUtf8(PlayListSave::MenuText));
            connect(save, &QAction::triggered, &m_lists, &Lists::saveFileListAsPlayList);
            QAction *newRound = menu->addAction(QLatin1String(NewRoundText));
            connect(newRound, &QAction::triggered, &m_session.rounds(), &Rounds::startNewRound);
            addStartActions(*menu);
            menu->popup(list->viewport()->mapToGlobal(at));
        });
    }
}

void Form1::addStartActions(QMenu &menu)
{
    menu.addSeparator();
    QAction *skip = menu.addAction(QLatin1String(SkipSilentStartsText));
    skip->setCheckable(true);
    skip->setChecked(m_options.skipSilentStarts());
    skip->setToolTip(QStringLiteral("A section that would start in silence starts where the sound begins"));
    connect(skip, &QAction::toggled, &m_options, &Options::setSkipSilentStarts);
    QAction *hook = menu.addAction(QLatin1String(StartAtHookText));
    hook->setCheckable(true);
    hook->setChecked(m_options.startAtHook());
    hook->setToolTip(QStringLiteral("Sections start at the song's chorus once it is found (files of up to 20 minutes)"));
    connect(hook, &QAction::toggled, &m_options, &Options::setStartAtHook);
    QAction *find = menu.addAction(QLatin1String(FindHooksText));
    find->setToolTip(QStringLiteral("Finds the hook of every file of the play list in the background"));
    connect(find, &QAction::triggered, &m_session, &SkimSession::findHooksNow);
}

void Form1::addCullingActions(QMenu &menu)
{
    menu.setToolTipsVisible(true);
    QAction *restore = menu.addAction(QString::fromUtf8(RestoreText));
    restore->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    restore->setToolTip(QStringLiteral("Puts back the file moved to the trash last, and its entry (Ctrl+Z; "
                                       "from anywhere: tessaloop --restore)"));
    connect(restore, &QAction::triggered, this, [this] { m_session.gate().give(Command::Restore); });
    QAction *keep = menu.addAction(QString::fromUtf8(KeepText));
    keep->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    keep->setToolTip(QStringLiteral("Adds the file you hear to the keep list (Ctrl+Shift+K, from anywhere)"));
    connect(keep, &QAction::triggered, this, [this] { m_session.gate().give(Command::Keep); });
    QAction *choose = menu.addAction(QString::fromUtf8(ChooseKeepListText));
    choose->setToolTip(QStringLiteral("The keep list now: %1").arg(m_session.culling().keepListPath()));
    connect(choose, &QAction::triggered, this, [this] { m_session.culling().chooseKeepList(); });
    menu.addSeparator();
}
