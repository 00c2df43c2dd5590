#pragma once

#include "MprisHost.h"

#include <QDBusConnection>
#include <QStringList>
#include <functional>
#include <memory>

// A window stand-in: the commands flip the state as the buttons would and
// are recorded.
class FakeBusHost : public MprisHost
{
public:
    Status st = Status::Stopped;
    QString file;
    double dur = 0.0;
    double pos = 0.0;
    int vol = 50;
    bool accepts = true;
    QStringList calls;
    // Runs inside next(), as a box the command opens would.
    std::function<void()> duringNext;
    // What the last openPaths was given.
    QList<QByteArray> opened;
    QByteArray openedIn;

    Status status() const override { return st; }
    QString currentFile() const override { return file; }
    double duration() const override { return dur; }
    double position() const override { return pos; }
    int volumeLevel() const override { return vol; }
    void setVolumeLevel(int level) override
    {
        calls << QStringLiteral("volume %1").arg(level);
        vol = level;
    }
    bool acceptsCalls() const override { return accepts; }
    void startOrStop() override
    {
        calls << QStringLiteral("startOrStop");
        st = st == Status::Stopped ? Status::Playing : Status::Stopped;
    }
    void pauseOrResume() override
    {
        calls << QStringLiteral("pauseOrResume");
        st = st == Status::Paused ? Status::Playing : Status::Paused;
    }
    void previous() override
    {
        calls << QStringLiteral("previous");
        st = Status::Playing;
    }
    void next() override
    {
        calls << QStringLiteral("next");
        st = Status::Playing;
        if (duringNext)
            duringNext();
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
// connection of its own, against a stand-in window; the connection goes
// with it.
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
