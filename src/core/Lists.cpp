/*
 * Builds the three list models and the objects that change them, all sharing one job runner and
 * one play-list rebuilder. Each public command is handed to the command gate: the add, drop,
 * sample and save commands through runListCommand, the clear and remove commands through run, and
 * command-line paths through afterListsArrive. A change of the music rule reaches both the
 * rebuilder and the add commands before the play list is rebuilt.
 */
#include "Lists.h"

#include "CommandGate.h"
#include "CommandLinePaths.h"
#include "Options.h"
#include "SampleFiles.h"
#include "adding/AddCommands.h"
#include "commands/ListCommands.h"
#include "drop/ListDrops.h"
#include "playfiles/PlayListAppend.h"
#include "playfiles/PlayListSave.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"
#include "work/PlayListWait.h"

Lists::Lists(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    MessageBoxes &boxes = m_services.boxes;
    // The job runner comes first and the rebuilder second, because every object made after them
    // takes a reference to both.
    m_jobs = std::make_unique<ListJobRunner>();
    m_rebuilder = std::make_unique<PlayListRebuilder>(m_fileList, m_folderList, m_playList, boxes, *m_jobs);
    // With no listFiles given, the rebuilder keeps the builder it already has.
    if (m_services.listFiles)
        m_rebuilder->setBuilder(PlayListBuilder(m_services.listFiles));
    m_playListWait = std::make_unique<PlayListWait>(m_playList, *m_jobs);
    m_editing = std::make_unique<ListCommands>(m_fileList, m_folderList, boxes, *m_jobs, *m_rebuilder);
    m_adding = std::make_unique<AddCommands>(m_fileList, m_folderList, m_services.settings, boxes,
                                             m_services.choosers, *m_jobs, *m_rebuilder);
    m_drops = std::make_unique<ListDrops>(m_fileList, m_folderList, boxes, *m_jobs, *m_rebuilder);

    connect(m_jobs.get(), &ListJobRunner::busyChanged, this, &Lists::busyChanged);
    connect(m_rebuilder.get(), &PlayListRebuilder::rebuilt, this, &Lists::rebuilt);

    // The rule goes to the rebuilder and to the add commands together, so a rebuild and an add
    // never work under different rules.
    const auto useRule = [this](MusicRule rule) {
        m_rebuilder->setMusicRule(rule);
        m_adding->setMusicRule(rule);
    };
    // At construction the current rule is applied without a rebuild, since the lists are still
    // empty.
    useRule(m_services.options.musicRule());
    // A later change rebuilds at once, because the play list in place was made under the old rule.
    connect(&m_services.options, &Options::musicRuleChanged, this, [this, useRule](MusicRule rule) {
        useRule(rule);
        rebuild();
    });
}

Lists::~Lists() = default;

bool Lists::isBusy() const
{
    return m_jobs->isBusy();
}

void Lists::rebuild()
{
    m_rebuilder->CorrelateListviewsWrapper();
}

void Lists::addFiles()
{
    m_services.gate.runListCommand([this] { m_adding->addFiles(); });
}

void Lists::addFolderTreeFiles()
{
    m_services.gate.runListCommand([this] { m_adding->addFolderTreeFiles(); });
}

void Lists::addFolders()
{
    m_services.gate.runListCommand([this] { m_adding->addFolders(); });
}

void Lists::addSubfolders()
{
    m_services.gate.runListCommand([this] { m_adding->addSubfolders(); });
}

// The clear and remove commands wait for nothing: until the lists are in
// place the lists are busy, and they do nothing then.
void Lists::clearFileList()
{
    m_services.gate.run([this] { m_editing->clearFileList(); });
}

void Lists::clearFolderList()
{
    m_services.gate.run([this] { m_editing->clearFolderList(); });
}

void Lists::removeSelectedFolder()
{
    m_services.gate.run([this] { m_editing->removeSelectedFolder(); });
}

void Lists::dropOnFileList(const QStringList &paths)
{
    m_services.gate.runListCommand([this, paths] { m_drops->dropOnFileList(paths); });
}

void Lists::dropOnFolderList(const QStringList &paths)
{
    m_services.gate.runListCommand([this, paths] { m_drops->dropOnFolderList(paths); });
}

void Lists::addPaths(const CommandLinePaths &paths)
{
    // When AppendExpandingPlayLists takes the files, it adds them itself later, so they are not
    // appended here. A rebuild runs only if something joined a list now. For example, with no
    // files and one folder, filesNow is false, the folder is appended and one rebuild runs. The
    // skipped message shows in every case.
    m_services.gate.afterListsArrive([this, paths] {
        // Play lists are read on the worker; their files join the list afterwards.
        const bool readingLists =
            !paths.files.isEmpty()
            && AppendExpandingPlayLists(paths.files, m_fileList, m_services.boxes, *m_jobs, *m_rebuilder, this);
        const bool filesNow = !paths.files.isEmpty() && !readingLists;
        if (filesNow)
            m_fileList.appendMany(paths.files);
        if (!paths.folders.isEmpty())
            m_folderList.appendMany(paths.folders);
        if (filesNow || !paths.folders.isEmpty())
            rebuild();
        if (paths.skippedAny())
            m_services.boxes.message(paths.skippedMessage());
    });
}

void Lists::loadSampleFiles()
{
    m_services.gate.runListCommand([this] {
        // Step 100 loads the sample files and step 110 rebuilds afterwards, so the play list is
        // made from the list with the samples already in it.
        ErrorTrap trap(m_services.boxes, QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
        trap.step(100, [&] {
            LoadSampleFiles(m_fileList, m_services.settings, m_services.boxes, m_services.programFolder,
                            m_services.openFolder);
        });
        trap.step(110, [&] { rebuild(); });
    });
}

void Lists::saveFileListAsPlayList()
{
    // The file list's current items are what get written.
    m_services.gate.runListCommand(
        [this] { PlayListSave::run(m_fileList.items(), m_services.choosers, m_services.boxes); });
}
