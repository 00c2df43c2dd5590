#include "rebuild/PlayListRebuilder.h"

#include "PathListModel.h"
#include "PlayList.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QPointer>

PlayListRebuilder::PlayListRebuilder(const PathListModel &fileList, const PathListModel &folderList, PlayList &playList,
                                     MessageBoxes &boxes, ListJobRunner &runner, QObject *parent)
    : QObject(parent)
    , m_fileList(fileList)
    , m_folderList(folderList)
    , m_playList(playList)
    , m_boxes(boxes)
    , m_runner(runner)
{
}

void PlayListRebuilder::setBuilder(PlayListBuilder builder)
{
    m_builder = std::move(builder);
}

bool PlayListRebuilder::isBusy() const
{
    return m_runner.isBusy();
}

void PlayListRebuilder::CorrelateListviewsWrapper()
{
    QPointer<PlayListRebuilder> self(this);
    m_runner.enqueue(
        [self]() -> ListJobRunner::Work {
            if (!self)
                return {};
            return [builder = self->m_builder, files = self->m_fileList.texts(), folders = self->m_folderList.items(),
                    self]() -> ListJobRunner::Finish {
                const PlayListBuild result = builder.buildFrom(files, folders);
                return [self, result] {
                    if (!self)
                        return;
                    self->m_playList.replaceTexts(result.playList);
                    for (const QString &box : result.errorBoxes)
                        self->m_boxes.errorBox(box);
                    // Named once a run; it is tried again at every rebuild.
                    QStringList newlyHung;
                    for (const QString &folder : result.notAnswering) {
                        if (!self->m_toldNotAnswering.contains(folder)) {
                            self->m_toldNotAnswering.insert(folder);
                            newlyHung.append(folder);
                        }
                    }
                    if (!newlyHung.isEmpty())
                        self->m_boxes.notice(QLatin1String(NotAnswering) + newlyHung.join(QLatin1Char('\n')));
                    emit self->rebuilt();
                };
            };
        },
        QStringLiteral("CorrelateListviewsWrapper"));
}
