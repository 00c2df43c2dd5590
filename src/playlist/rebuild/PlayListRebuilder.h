#pragma once

#include "rebuild/PlayListBuilder.h"

#include <QObject>
#include <QSet>

class ListJobRunner;
class MessageBoxes;
class PathListModel;
class PlayList;

// Rebuilds the play list from the file list and the folder list on the
// worker. Until the new list is swapped in (on the window's thread) playback
// keeps drawing from the previous one. The error boxes met on the way are
// shown when the result arrives, while the hourglass still shows.
class PlayListRebuilder : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *NotAnswering =
        "These folders do not answer, so their files are left out until they do:\n";

    PlayListRebuilder(const PathListModel &fileList, const PathListModel &folderList, PlayList &playList,
                      MessageBoxes &boxes, ListJobRunner &runner, QObject *parent = nullptr);

    // Asks for a rebuild. While one runs, the request waits and runs once
    // afterwards, however often it was made, with the lists as they are then.
    void CorrelateListviewsWrapper();

    // Rebuilds from now on with this builder (tests hand in a stand-in lister).
    void setBuilder(PlayListBuilder builder);
    // Which files of the listed folders the next rebuilds take.
    void setMusicRule(MusicRule rule) { m_builder.setMusicRule(rule); }
    MusicRule musicRule() const { return m_builder.musicRule(); }

    // A rebuild or another list job runs or waits.
    bool isBusy() const;

signals:
    // The new play list is in place and its boxes have been shown.
    void rebuilt();

private:
    const PathListModel &m_fileList;
    const PathListModel &m_folderList;
    PlayList &m_playList;
    MessageBoxes &m_boxes;
    ListJobRunner &m_runner;
    PlayListBuilder m_builder;
    QSet<QString> m_toldNotAnswering;
};
