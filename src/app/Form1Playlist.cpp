/*
 * Builds the list machinery and sends the folder list's buttons, double-clicks and keys to it.
 * connectPlaylistHandlers creates the job runner, then the rebuilder, the list commands and the
 * play-list wait, which all take the runner or the rebuilder. The handlers below only forward to
 * the commands object, so they need it made first.
 */
#include "Form1.h"

#include "commands/ListCommands.h"
#include "rebuild/PlayListRebuilder.h"
#include "work/ListJobRunner.h"
#include "work/PlayListWait.h"

#include <QPushButton>
#include <QTreeView>

void Form1::connectPlaylistHandlers()
{
    m_listJobs = std::make_unique<ListJobRunner>(m_pointer);
    m_rebuilder = std::make_unique<PlayListRebuilder>(m_fileList, m_folderList, m_playList, m_boxes, *m_listJobs);
    m_listCommands = std::make_unique<ListCommands>(m_fileList, m_folderList, m_pointer, m_boxes, *m_rebuilder);
    // The wait watches the same runner as the rebuilder, so it can see when a rebuild is still
    // running.
    m_playListWait = std::make_unique<PlayListWait>(m_playList, *m_listJobs);

    connect(PushButton11, &QPushButton::clicked, this, &Form1::PushButton11_Click);
    connect(PushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
    // Double-clicks and keys reach the window through its event filter.
    ListView3->installEventFilter(this);
}

void Form1::PushButton11_Click()
{
    m_listCommands->PushButton11_Click();
}

void Form1::PushButton10_Click()
{
    m_listCommands->PushButton10_Click();
}

void Form1::ListView3_DblClick()
{
    m_listCommands->ListView3_DblClick();
}

void Form1::ListView3_KeyDown(int key)
{
    m_listCommands->ListView3_KeyDown(key);
}
