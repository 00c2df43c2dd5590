#pragma once

#include "ListStore.h"
#include "ListeningStore.h"

#include <QFileInfo>
#include "support/CoreParts.h"
#include "settings/SettingsStore.h"
#include "trap/ErrorTrap.h"
#include "support/FakePlayer.h"
#include "support/FixedRandomSource.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedChoosers.h"

#include <QTest>
#include <memory>

// The core without a window: recorded boxes, scripted choosers, a fake
// player, the settings of the current home and a list store on the given
// path (the current home's by default). Make the home first.
struct SessionRig
{
    RecordingMessageBoxes boxes;
    FixedRandomSource random;
    ScriptedChoosers choosers;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>();
    ListStore lists;
    ListeningStore listening;
    FakePlayer *player = nullptr;
    bool dialogOpen = false;
    // The core's clock, in milliseconds; moved by the test.
    qint64 now = 1000000;
    int processEnds = 0;
    std::unique_ptr<SkimSession> session;

    explicit SessionRig(const QString &listsPath = ListStore::defaultPath())
        : lists(listsPath)
        , listening(QFileInfo(listsPath).absolutePath() + QStringLiteral("/listening.sqlite"))
    {
        SessionServices services;
        services.settings = settings.get();
        services.lists = &lists;
        services.listening = &listening;
        services.boxes = &boxes;
        services.random = &random;
        services.choosers = &choosers;
        services.endProcess = [this] { ++processEnds; };
        services.dialogOpen = [this] { return dialogOpen; };
        services.clock = [this] { return now; };
        services.makePlayer = [this] {
            auto p = std::make_unique<FakePlayer>();
            player = p.get();
            return std::unique_ptr<Player>(std::move(p));
        };
        session = std::make_unique<SkimSession>(services);
        session->lifecycle().createPlayer();
    }

    // Start-up's restore of the lists; returns before they are read.
    void restore()
    {
        ErrorTrap trap(boxes, QStringLiteral("Form1"), QStringLiteral("Form_Load"));
        session->lifecycle().restoreLists(trap);
    }

    // The same, until the lists are in place; false when they never came.
    bool restored()
    {
        restore();
        return QTest::qWaitFor([this] { return session->lifecycle().listsInPlace(); });
    }
};
