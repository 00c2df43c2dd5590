#pragma once

#include "Form1.h"
#include "GlobalKeys.h"
#include "ListStore.h"
#include "Program.h"
#include "support/CoreParts.h"
#include "support/BusyLists.h"
#include "support/Controls.h"
#include "settings/ListFormats.h"
#include "settings/SettingsStore.h"
#include "support/FakePlayer.h"
#include "support/FixedRandomSource.h"
#include "support/RecordingMessageBoxes.h"
#include "support/ScriptedChoosers.h"
#include "support/TestHome.h"
#include "support/TouchFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A main window on a throw-away home and program folder, with recorded boxes
// and a shutdown that returns instead of ending the test.
struct Form1Fixture
{
    TestHome home;
    QTemporaryDir programDir;
    RecordingMessageBoxes boxes;
    std::unique_ptr<SettingsStore> settings;
    // The list store the program keeps its lists in.
    std::unique_ptr<ListStore> lists;
    std::unique_ptr<Program> program;
    // The program's window; null until loaded.
    Form1 *form = nullptr;
    FixedRandomSource random;
    ScriptedChoosers choosers;
    // The window's player, owned by the window once it is loaded.
    FakePlayer *player = nullptr;
    int processEnds = 0;
    // Runs on the new window before its start-up.
    std::function<void(Form1 &)> beforeLoad;
    // Makes the window's player when set; a plain FakePlayer otherwise.
    std::function<std::unique_ptr<FakePlayer>()> makeFakePlayer;
    // Folders the window asked the file manager to show.
    QStringList openedFolders;
    // How the rebuild lists folders, when set (a gate the test can hold).
    std::function<QStringList(const QString &, const QString &)> listFiles;

    // Writes settings as a previous run would have left them.
    void prepareSettings(const QMap<QString, QString> &values)
    {
        SettingsStore s;
        for (auto it = values.begin(); it != values.end(); ++it)
            s.save(it.key(), it.value());
        s.sync();
    }

    // Three small files in the file list a previous run left, played in
    // list order. Returns their paths, in list order.
    QStringList prepareThreeFilesInOrder()
    {
        const QString dir = home.makeDir(QStringLiteral("music"));
        QStringList files;
        for (const char *name : {"one.mp3", "two.mp3", "three.mp3"})
            files << touchFile(dir + QLatin1Char('/') + QLatin1String(name));
        prepareSettingsInOrder({{QStringLiteral("Files"), ListFormats::fileListText(files)}});
        return files;
    }

    // As prepareSettings, with list order chosen over random order.
    void prepareSettingsInOrder(QMap<QString, QString> values)
    {
        values.insert(QStringLiteral("Option1"), QStringLiteral("0"));
        values.insert(QStringLiteral("Option2"), QStringLiteral("1"));
        prepareSettings(values);
    }

    // How long each file lasts to the loaded window's player.
    void setDurations(const QStringList &files, double seconds)
    {
        for (const QString &f : files)
            player->durations.insert(f, seconds);
    }

    // The window loaded, its restored lists in place, as a user first
    // meets them.
    Form1 &load()
    {
        loadUnsettled();
        // Posted events only: the list job's result comes as one, and no
        // timer (Timer1's first tick) runs before the test means it to.
        QDeadlineTimer deadline(10000);
        while (!program->session().lifecycle().listsInPlace() && !deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents();
            if (!program->session().lifecycle().listsInPlace())
                QThread::msleep(1);
        }
        if (!program->session().lifecycle().listsInPlace())
            QTest::qFail("the restored lists never came", __FILE__, __LINE__);
        return *form;
    }

    // Returns as Form_Load does, while the stored lists are still being read.
    Form1 &loadUnsettled()
    {
        program.reset();
        settings = std::make_unique<SettingsStore>();
        lists = std::make_unique<ListStore>();
        SessionServices services;
        services.settings = settings.get();
        services.lists = lists.get();
        services.boxes = &boxes;
        services.programFolder = programDir.path();
        services.endProcess = [this] { ++processEnds; };
        services.random = &random;
        services.openFolder = [this](const QString &folder) { openedFolders << folder; };
        services.choosers = &choosers;
        services.listFiles = listFiles;
        services.makePlayer = [this] {
            auto p = makeFakePlayer ? makeFakePlayer() : std::make_unique<FakePlayer>();
            player = p.get();
            return std::unique_ptr<Player>(std::move(p));
        };
        program = std::make_unique<Program>(services);
        form = &program->window();
        if (beforeLoad)
            beforeLoad(*form);
        form->Form_Load();
        return *form;
    }

    // What is stored now, read afresh: the lists from the list store, in
    // their old text forms so tests can compare them alike, the rest from
    // the settings file.
    QString stored(const QString &key)
    {
        const bool files = key == QLatin1String("Files");
        if (files || key == QLatin1String("ListView3")) {
            ListStore lists;
            const ListStore::Which which = files ? ListStore::Which::Files : ListStore::Which::Folders;
            if (lists.open() && lists.keeps(which)) {
                QStringList paths;
                for (const ListStore::Entry &e : lists.entries(which))
                    paths << e.path;
                return files ? ListFormats::fileListText(paths) : ListFormats::folderListText(paths);
            }
        }
        SettingsStore fresh;
        return fresh.get(key, QStringLiteral("<absent>"));
    }
};
