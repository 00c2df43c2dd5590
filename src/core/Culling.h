#pragma once

#include "KeepList.h"

#include <QObject>
#include <QString>
#include <functional>

class Choosers;
class CommandGate;
class ListeningStore;
class Lists;
class MessageBoxes;
class SettingsStore;
class Transport;

// Culling while listening: the file heard goes to the desktop's trash and
// leaves the lists, the next section following as after "Next"; the file
// trashed last comes back; the file heard joins the keep list. Every
// command takes the file heard (playing or paused), whichever list it came
// from; in the first second after a section followed the one before by
// itself it takes the file before, the one the user was judging; stopped, the
// selected file-list entry.
class Culling : public QObject
{
    Q_OBJECT

public:
    // How long after a section that followed by itself the commands still
    // take the file before it.
    static constexpr qint64 JudgingMs = 1000;
    // How many trashed files can be brought back, the last first.
    static constexpr int RestoreDepth = 100;

    struct Services
    {
        Lists &lists;
        Transport &transport;
        CommandGate &gate;
        MessageBoxes &boxes;
        ListeningStore &listening;
        SettingsStore &settings;
        Choosers &choosers;
        // Milliseconds on the clock the transport stamps sections with.
        std::function<qint64()> now;
    };

    explicit Culling(Services services, QObject *parent = nullptr);

    // The file the commands act on now; empty when there is none.
    QString target() const;

    void trashHeard(); // "Delete Current MP3 File To Recycling Bin"
    void restoreLastTrashed(); // "Restore the Last Trashed File"
    void keepHeard(); // "Keep the Playing File"
    // "Choose the Keep List…": the keep list lives there from now on (kept
    // as an option).
    void chooseKeepList();
    void setKeepListPath(const QString &path);
    QString keepListPath() const { return m_keep.path(); }
    bool isKept(const QString &path);

signals:
    // The file went to the trash; restorable while it is on top of the stack.
    void trashed(const QString &path);
    void restored(const QString &path);
    void kept(const QString &path);

private:
    void trash(const QString &path);

    Services m_services;
    KeepList m_keep;
};
