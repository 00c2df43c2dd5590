#include "Form1.h"

#include "adding/AddCommands.h"
#include "playfiles/PlayListSave.h"
#include "rebuild/PlayListRebuilder.h"
#include "scan/MusicRule.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QMenu>
#include <QTreeView>

namespace {

// The one choice of what counts as music, checked for all audio.
constexpr const char *AllAudioText = "All Audio Files, Not Only MP3";

}

// The two lists' context menu: what counts as music, and the file list as a
// play list. A menu rather than a control, so the window keeps its layout.
void Form1::connectCollections()
{
    const MusicRule rule =
        MusicRule::fromSetting(m_settings.get(QLatin1String(SettingsKeys::AllAudio), QStringLiteral("0")));
    m_rebuilder->setMusicRule(rule);
    m_addCommands->setMusicRule(rule);

    for (QTreeView *list : {ListView1, ListView3}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            // Shown without a loop of its own; its actions run from the window's.
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *allAudio = menu->addAction(QLatin1String(AllAudioText));
            allAudio->setCheckable(true);
            allAudio->setChecked(m_rebuilder->musicRule().kind() == MusicRule::AllAudio);
            connect(allAudio, &QAction::toggled, this, [this](bool all) {
                const MusicRule chosen = all ? MusicRule::AllAudio : MusicRule::Mp3Only;
                m_settings.save(QLatin1String(SettingsKeys::AllAudio), chosen.settingValue());
                m_rebuilder->setMusicRule(chosen);
                m_addCommands->setMusicRule(chosen);
                m_rebuilder->CorrelateListviewsWrapper();
            });
            QAction *save = menu->addAction(QString::fromUtf8(PlayListSave::MenuText));
            connect(save, &QAction::triggered, this, [this] {
                Choosers *choosers = m_services.choosers ? m_services.choosers : m_ownChoosers.get();
                PlayListSave::run(m_fileList.items(), *choosers, m_boxes);
            });
            menu->popup(list->viewport()->mapToGlobal(at));
        });
    }
}
