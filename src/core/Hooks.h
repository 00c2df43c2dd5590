#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ListeningStore;
class PlayList;

// Songs' hooks: each file analysed once (HookAnalysis) and kept in the
// listening store by its path, size and modification time, so a changed file
// is analysed again. The analyses run one at a time on a worker thread of
// the lowest priority (nice 19; the decode's threads take it too), ahead of
// a file's turn; nothing on the window's thread waits for one.
class Hooks : public QObject
{
    Q_OBJECT

public:
    // In list order, how many files after the current one are analysed ahead.
    static constexpr int AheadInOrder = 3;
    // How long the end of "Find Hooks Now" stays shown.
    static constexpr int DoneShownMs = 8000;

    explicit Hooks(ListeningStore &store, QObject *parent = nullptr);
    ~Hooks() override;

    // The hook's starts when the file was analysed as it is now (empty: it
    // has none: no part repeats clearly, longer than 20 minutes, or not
    // decodable); nothing when it was not, or changed since.
    std::optional<std::vector<double>> starts(const QString &path) const;

    // Asks for the file's analysis unless it is known: urgent ones go first.
    void want(const QString &path, bool urgent);
    // The next files of the play list after `current`, in order.
    void lookAhead(const PlayList &playList, int current);
    // "Find Hooks Now": every file of the play list not known yet, after
    // what waits; progress() tells how far it got.
    void findAll(const PlayList &playList);

    // "Finding hooks: 3 of 40", then what was found, for a few seconds;
    // empty otherwise.
    QString progress() const { return m_progress; }
    // Analyses finished so far in this run.
    int analysed() const { return m_analysed; }

signals:
    // The file's analysis ended and was kept.
    void known(const QString &path);
    void progressChanged(const QString &progress);

private:
    struct Result
    {
        QString path;
        qint64 size = 0;
        qint64 modifiedMs = 0;
        int status = 0;
        std::vector<double> starts;
        bool keep = false;
    };

    void work();
    void finished(const Result &result);
    void setProgress(const QString &text);
    bool isKnown(const QString &path) const;

    ListeningStore &m_store;
    // Between the window's thread and the worker.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_queue;
    QSet<QString> m_queued;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;

    int m_analysed = 0;
    // "Find Hooks Now": the files it asked for, and those done.
    QSet<QString> m_batch;
    int m_batchTotal = 0;
    int m_batchFound = 0;
    QString m_progress;
    QTimer m_doneTimer;
};
