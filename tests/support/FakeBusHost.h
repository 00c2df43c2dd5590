#pragma once

#include "BusHost.h"

#include <QDBusConnection>
#include <QStringList>
#include <functional>
#include <memory>

// A stand-in for the program: each command given is recorded by its bus
// method's name and moves the state as the transport would.
class FakeBusHost : public BusHost
{
public:
    RunState st = RunState::Stopped;
    QString file;
    double dur = 0.0;
    double pos = 0.0;
    TrackTags tagged;
    int vol = 50;
    MusicRule rule;
    bool accepts = true;
    QStringList calls;
    // Runs inside a Next, as a box the command opens would.
    std::function<void()> duringNext;
    // What the last openPaths was given.
    QList<QByteArray> opened;
    QByteArray openedIn;

    RunState state() const override { return st; }
    QString currentFile() const override { return file; }
    double duration() const override { return dur; }
    double position() const override { return pos; }
    TrackTags tags() const override { return tagged; }
    int volumeLevel() const override { return vol; }
    void setVolumeLevel(int level) override
    {
        calls << QStringLiteral("volume %1").arg(level);
        vol = level;
    }
    MusicRule musicRule() const override { return rule; }
    bool acceptsCommands() const override { return accepts; }
    void give(Command command) override
    {
        calls << QLatin1String(commandRow(command).busMethod);
        switch (command) {
        case Command::StartStop:
            st = st == RunState::Stopped ? RunState::Playing : RunState::Stopped;
            break;
        case Command::PauseResume:
        case Command::PlayPause:
            st = st == RunState::Playing ? RunState::Paused : RunState::Playing;
            break;
        case Command::Play:
        case Command::Previous:
            st = RunState::Playing;
            break;
        case Command::Pause:
            if (st == RunState::Playing)
                st = RunState::Paused;
            break;
        case Command::Stop:
            st = RunState::Stopped;
            break;
        case Command::Next:
            st = RunState::Playing;
            if (duringNext)
                duringNext();
            break;
        }
    }
    void raise(const QString &token) override { calls << (QStringLiteral("raise") + token); }
    void quit() override { calls << QStringLiteral("quit"); }
    void openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder) override
    {
        calls << QStringLiteral("open");
        opened = arguments;
        openedIn = workingFolder;
    }
    void openAndPlay(const QString &path) override { calls << QStringLiteral("play ") + path; }
};

// A service of the program (MprisService, RemoteService) on a bus
// connection of its own, against a stand-in for the program; the connection
// goes with it.
template<class Service> struct ServedOnFakeHost
{
    FakeBusHost host;
    std::unique_ptr<Service> service;
    QString connection;

    bool start(const QDBusConnection &bus)
    {
        connection = bus.name();
        service = std::make_unique<Service>(host);
        return service->start(bus);
    }

    ~ServedOnFakeHost()
    {
        service.reset();
        QDBusConnection::disconnectFromBus(connection);
    }
};
