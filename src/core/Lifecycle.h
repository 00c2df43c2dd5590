#pragma once

#include "ListStore.h"
#include "settings/SaveFailureNotice.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CommandGate;
class ErrorTrap;
class ListeningStore;
class Lists;
class MessageBoxes;
class Options;
class Player;
class SettingsStore;
class Transport;
struct RestoredLists;

// The program's start-up and shutdown as the core sees them: the sample
// record, the player, the lists the last run left and the options, read at
// their steps; settings written once per event-loop turn; the lists saved and
// the process ended at the close.
class Lifecycle : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        SettingsStore &settings;
        ListStore &store;
        ListeningStore &listening;
        MessageBoxes &boxes;
        Options &options;
        CommandGate &gate;
        Lists &lists;
        Transport &transport;
        QString programFolder;
        std::function<std::unique_ptr<Player>()> makePlayer;
        // Ends the process at once; the shutdown calls it last.
        std::function<void()> endProcess;
    };
    enum class CloseCause { CloseBox, Outside };

    // Lists of up to this many entries in all are in place when the
    // restore returns; larger ones are read on the list worker.
    static constexpr qint64 ReadAtOnceEntries = 5000;

    explicit Lifecycle(Services services, QObject *parent = nullptr);
    ~Lifecycle() override;

    // The sample record, taken again while it is empty (steps 108 and 124).
    void recordSampleFiles(ErrorTrap &trap);
    void createPlayer();
    // The lists as the last run left them; entries whose file is gone are
    // dropped. The store is opened here. Until they are in place, list
    // commands wait for them, in order.
    void restoreLists(ErrorTrap &trap);
    bool listsInPlace() const { return m_listsInPlace; }
    // The stored options, each at its step.
    void loadOptions(ErrorTrap &trap);
    // Lists are saved from here on, and boxes about files kept aside show.
    void finishStartUp();
    // In-list dragging changes the file list's order many times; it goes to
    // disk in one write, when the drag ends.
    void holdListSaves(bool hold);
    // Stops, saves the lists, ends the process. Only the close box's shutdown
    // may show boxes; one from outside reports to standard error. windowStep
    // is the window's part (its timer), run at its step.
    void shutdown(CloseCause cause, const std::function<void()> &windowStep = {});
    bool isShuttingDown() const { return m_shuttingDown; }

signals:
    // The restored lists are in place.
    void listsRestored();

private:
    void openListStore();
    void putListsInPlace(RestoredLists &restored);
    void saveLists(ErrorTrap &trap);
    void tellListWrite(bool written, const QString &reason);
    void scheduleSettingsWrite();
    void writeSettings();

    Services m_services;
    SaveFailureNotice m_saveNotice;
    SaveFailureNotice m_listSaveNotice{SaveFailureNotice::Subject::Lists};
    std::unique_ptr<ListStore::Batch> m_dragBatch;
    bool m_listsInPlace = true;
    bool m_listsOpened = false;
    bool m_settingsWriteQueued = false;
    bool m_shuttingDown = false;
    bool m_endingFromOutside = false;
};
