#include "Lifecycle.h"

#include "CommandGate.h"
#include "Lists.h"
#include "Options.h"
#include "Player.h"
#include "RestoredLists.h"
#include "SampleFiles.h"
#include "Transport.h"
#include "ListImport.h"
#include "ListeningStore.h"
#include "files/FileChecks.h"
#include "names/ProductName.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"
#include "trap/StandardErrorReporter.h"
#include "work/ListJobRunner.h"

#include <QTimer>

namespace {

// How long start-up waits for the presence of the stored files.
constexpr std::chrono::milliseconds PresenceLimit{1500};

}

Lifecycle::Lifecycle(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    ListStore &store = m_services.store;
    connect(&store, &ListStore::writeFailed, this, [this](const QString &reason) { tellListWrite(false, reason); });
    connect(&store, &ListStore::writeRecovered, this, [this] { tellListWrite(true, QString()); });
    m_services.settings.setSavedHandler([this] { scheduleSettingsWrite(); });
}

Lifecycle::~Lifecycle()
{
    m_services.settings.setSavedHandler({});
}

void Lifecycle::recordSampleFiles(ErrorTrap &trap)
{
    SettingsStore &settings = m_services.settings;
    for (int line : {108, 124}) {
        if (trap.test(line, [&] { return settings.get(SettingsKeys::Snapshot).isEmpty(); }))
            trap.step(line, [&] { RecordSampleFiles(m_services.programFolder, settings); });
    }
}

void Lifecycle::createPlayer()
{
    m_services.transport.setPlayer(m_services.makePlayer());
}

// The first restore opens the store and, once, takes over the lists an
// earlier version kept in the settings file.
void Lifecycle::openListStore()
{
    if (m_listsOpened)
        return;
    m_listsOpened = true;
    if (!m_services.store.open())
        throw TrapError(m_services.store.writeError().toStdString());
    importLists(m_services.settings, m_services.store);
    // Without it the program plays as ever; it only forgets what was heard.
    if (!m_services.listening.open())
        qWarning("tessaloop: %s: %s", qPrintable(m_services.listening.path()),
                 qPrintable(m_services.listening.error()));
}

void Lifecycle::restoreLists(ErrorTrap &trap)
{
    trap.step(140, [&] { openListStore(); });
    trap.step(156, [&] { openListStore(); });
    ListStore &store = m_services.store;
    // Lists of the usual size are in place when the load returns, as they
    // always were. Reading 100,000 entries and looking for their files takes
    // long enough to be felt: the window shows meanwhile, busy, and the
    // rebuild asked next runs after this job.
    if (store.count(ListStore::Which::Files) + store.count(ListStore::Which::Folders) <= ReadAtOnceEntries) {
        RestoredLists restored = RestoredLists::read(store, IsFilePresent, PresenceLimit);
        putListsInPlace(restored);
        return;
    }
    m_listsInPlace = false;
    m_services.gate.holdListCommands();
    m_services.lists.jobs().enqueue([this]() -> ListJobRunner::Work {
        const ListStore *store = &m_services.store;
        return [this, store]() -> ListJobRunner::Finish {
            auto restored = std::make_shared<RestoredLists>(RestoredLists::read(*store, IsFilePresent, PresenceLimit));
            return [this, restored] { putListsInPlace(*restored); };
        };
    });
}

void Lifecycle::putListsInPlace(RestoredLists &restored)
{
    ListStore &store = m_services.store;
    PathListModel &files = m_services.lists.fileList();
    PathListModel &folders = m_services.lists.folderList();
    // The entries found gone leave the store too, as the next save would
    // have left them out.
    store.removeEntries(restored.goneFileIds);
    files.appendTexts(restored.files);
    store.mirror(ListStore::Which::Files, &files, std::move(restored.fileIds));
    folders.appendTexts(restored.folders);
    store.mirror(ListStore::Which::Folders, &folders, std::move(restored.folderIds));
    // The models share the texts; nothing else keeps them.
    restored = RestoredLists();
    m_listsInPlace = true;
    emit listsRestored();
    m_services.gate.releaseListCommands();
}

// Both options at their steps: the order, then the volume, then the hold
// that makes in-order play start with the current item, then the seconds.
void Lifecycle::loadOptions(ErrorTrap &trap)
{
    Options &options = m_services.options;
    trap.step(170, [&] { options.loadRandomOption(); });
    trap.step(172, [&] { options.loadInOrderOption(); });
    trap.step(174, [&] { options.loadVolumeLevel(); });
    trap.step(182, [&] { m_services.transport.holdCurrentItem(); });
    trap.step(188, [&] { options.loadSecondsText(); });
}

void Lifecycle::finishStartUp()
{
    // Once the window shows, so the user knows where the old files went.
    const QString backup = m_services.settings.backupPath();
    const QString listsBackup = m_services.store.backupPath();
    const QString logBackup = m_services.store.logBackupPath();
    const QString listeningBackup = m_services.listening.backupPath();
    QTimer::singleShot(0, this, [this, backup, listsBackup, logBackup, listeningBackup] {
        if (m_shuttingDown)
            return;
        if (!backup.isEmpty())
            m_services.boxes.message(
                QStringLiteral("The settings file could not be read. It has been kept unchanged as "
                               "%1, and %2 starts with its default settings.")
                    .arg(backup, QLatin1String(ProductName)));
        if (!listsBackup.isEmpty())
            m_services.boxes.message(QStringLiteral("The saved lists could not be read. They have been kept unchanged as "
                                                    "%1, and %2 starts with empty lists.")
                                         .arg(listsBackup, QLatin1String(ProductName)));
        if (!logBackup.isEmpty())
            m_services.boxes.message(QStringLiteral("The latest changes of the lists could not be read. The log that held "
                                                    "them has been kept unchanged as %1, and %2 starts with the lists "
                                                    "as they were before them.")
                                         .arg(logBackup, QLatin1String(ProductName)));
        if (!listeningBackup.isEmpty())
            m_services.boxes.message(
                QStringLiteral("What %1 remembered of your listening (the round, the files it moved to the trash) "
                               "could not be read. It has been kept unchanged as %2, and %1 starts afresh.")
                    .arg(QLatin1String(ProductName), listeningBackup));
    });
}

// Every change of a list is on disk when its command returns; the shutdown
// writes a list only when a change of it could not be written, and reports
// a failure at the step that stored that list. The options pending a write
// go down at the first step.
void Lifecycle::saveLists(ErrorTrap &trap)
{
    ListStore &store = m_services.store;
    // Lists not yet in place have not changed, and their models are still
    // empty: nothing of them is written.
    const auto write = [&](ListStore::Which which, const PathListModel &model) {
        if (m_listsInPlace && store.hasUnwritten(which) && !store.writeAll(which, model.items()))
            throw TrapError(store.writeError().toStdString());
    };
    trap.step(116, [&] {
        m_dragBatch.reset();
        if (!m_services.settings.sync())
            throw TrapError(m_services.settings.writeError().toStdString());
        write(ListStore::Which::Files, m_services.lists.fileList());
    });
    trap.step(126, [&] {
        write(ListStore::Which::Folders, m_services.lists.folderList());
        // The file alone holds the lists from here on: a backup that takes
        // it without its log loses nothing.
        store.checkpoint();
        m_services.listening.checkpoint();
    });
}

void Lifecycle::holdListSaves(bool hold)
{
    if (hold && !m_dragBatch)
        m_dragBatch = std::make_unique<ListStore::Batch>(m_services.store);
    else if (!hold)
        m_dragBatch.reset();
}

// Told once, after the command, as the settings' own failures are.
void Lifecycle::tellListWrite(bool written, const QString &reason)
{
    const QString notice = m_listSaveNotice.afterWrite(written, reason);
    if (notice.isEmpty() || m_shuttingDown)
        return;
    QTimer::singleShot(0, this, [this, notice] {
        if (!m_shuttingDown)
            m_services.boxes.message(notice);
    });
}

// One write however many settings one event changed (a keystroke in the
// seconds box, a command that changed a list), once control is back in the
// event loop.
void Lifecycle::scheduleSettingsWrite()
{
    if (m_settingsWriteQueued || m_shuttingDown)
        return;
    m_settingsWriteQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_settingsWriteQueued = false;
        if (!m_shuttingDown)
            writeSettings();
    });
}

void Lifecycle::writeSettings()
{
    const bool written = m_services.settings.sync();
    const QString notice = m_saveNotice.afterWrite(written, m_services.settings.writeError());
    if (!notice.isEmpty())
        m_services.boxes.message(notice);
}

void Lifecycle::shutdown(CloseCause cause, const std::function<void()> &windowStep)
{
    StandardErrorReporter toStandardError;
    ErrorReporter &reporter = cause == CloseCause::Outside ? static_cast<ErrorReporter &>(toStandardError)
                                                           : static_cast<ErrorReporter &>(m_services.boxes);
    const auto endProcess = [this] {
        if (m_services.endProcess)
            m_services.endProcess();
    };
    if (m_shuttingDown) {
        // The close box's shutdown waits on one of its boxes: a signal or the
        // logout saves once more without asking and ends the process.
        if (cause == CloseCause::Outside && !m_endingFromOutside) {
            m_endingFromOutside = true;
            ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
            saveLists(trap);
            trap.step(134, endProcess);
        }
        return;
    }
    m_shuttingDown = true;
    m_services.gate.close();
    ErrorTrap trap(reporter, QStringLiteral("Form1"), QStringLiteral("Form_QueryUnload"));
    trap.step(100, [&] {
        m_services.transport.halt();
    });
    trap.step(102, [&] {
        if (windowStep)
            windowStep();
    });
    saveLists(trap);
    trap.step(134, endProcess);
}
