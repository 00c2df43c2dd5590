#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Call first in main, before any thread: a private mount namespace, so the
// tmpfs mounts of the tests vanish with the process whatever happens.
void enterPrivateMounts();

// A tmpfs mounted on a temporary folder for as long as it lives. Needs root
// (or a user namespace); error() says why not otherwise.
class TmpfsMount
{
public:
    explicit TmpfsMount(const QByteArray &options = "mode=1777");
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    bool remountReadOnly();
    // Takes every free byte, so the next write finds the disk full.
    bool fill();
    // Gives the bytes fill() took back.
    void makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};
