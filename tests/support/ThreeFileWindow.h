#pragma once

#include "support/Form1Fixture.h"

#include <QtTest>

// A window with three files in its file list, in list order, shown and
// rebuilt; each file lasts 30 seconds to the player.
struct ThreeFileWindow
{
    Form1Fixture fx;
    QStringList files;
    Form1 *form = nullptr;

    ThreeFileWindow()
    {
        files = fx.prepareThreeFilesInOrder();
        form = &fx.load();
        fx.setDurations(files, 30.0);
        form->show();
        QTRY_COMPARE(form->session().lists().playList().count(), 3);
    }
};
