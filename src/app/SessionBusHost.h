#pragma once

#include "BusHost.h"

#include <QObject>

class Form1;
class SkimSession;

// The core as the bus sees it (the media-player interface and the commands to
// the running copy). Only Raise and Quit concern the window.
class SessionBusHost : public QObject, public BusHost
{
public:
    SessionBusHost(SkimSession &session, Form1 &window);

    RunState state() const override;
    QString currentFile() const override;
    double duration() const override;
    double position() const override;
    TrackTags tags() const override;
    int volumeLevel() const override;
    void setVolumeLevel(int level) override;
    MusicRule musicRule() const override;
    bool acceptsCommands() const override;
    void give(Command command) override;
    void raise(const QString &activationToken) override;
    void quit() override;
    void openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder) override;
    void openAndPlay(const QString &path) override;

private:
    SkimSession &m_session;
    Form1 &m_window;
};
