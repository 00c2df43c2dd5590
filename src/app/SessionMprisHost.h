#pragma once

#include "MprisHost.h"

#include <QObject>

class Form1;
class SkimSession;

// The core as the bus sees it (the media-player interface and the commands to
// the running copy). Only Raise and Quit concern the window.
class SessionMprisHost : public QObject, public MprisHost
{
public:
    SessionMprisHost(SkimSession &session, Form1 &window);

    Status status() const override;
    QString currentFile() const override;
    double duration() const override;
    double position() const override;
    int volumeLevel() const override;
    void setVolumeLevel(int level) override;
    bool acceptsCalls() const override;
    void startOrStop() override;
    void pauseOrResume() override;
    void previous() override;
    void next() override;
    void raise(const QString &activationToken) override;
    void quit() override;
    void openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder) override;
    void openAndPlay(const QString &path) override;

private:
    SkimSession &m_session;
    Form1 &m_window;
};
