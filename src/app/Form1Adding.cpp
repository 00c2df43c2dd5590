#include "Form1.h"

#include "QtChoosers.h"
#include "adding/AddCommands.h"
#include "drop/FileListDrag.h"
#include "drop/ListDrops.h"
#include "work/ListJobRunner.h"

#include <QPushButton>
#include <QTreeView>

void Form1::connectAddingHandlers()
{
    Choosers *choosers = m_services.choosers;
    if (!choosers) {
        m_ownChoosers = std::make_unique<QtChoosers>(this);
        choosers = m_ownChoosers.get();
    }
    m_addCommands = std::make_unique<AddCommands>(m_fileList, m_folderList, m_settings, m_boxes, *choosers, *m_listJobs,
                                                  *m_rebuilder);
    m_listDrops = std::make_unique<ListDrops>(m_fileList, m_folderList, m_boxes, *m_listJobs, *m_rebuilder);
    m_fileListDrag = std::make_unique<FileListDrag>(m_fileList);

    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton15, &QPushButton::clicked, this, &Form1::PushButton15_Click);
    connect(PushButton21, &QPushButton::clicked, this, &Form1::PushButton21_Click);

    // Drops and the file list's mouse reach the window through its event
    // filter on the viewports; the lists never start a drag of their own.
    ListView1->viewport()->setAcceptDrops(true);
    ListView3->viewport()->setAcceptDrops(true);
    ListView1->setDragEnabled(false);
    ListView3->setDragEnabled(false);
    // Only the drag's own rule scrolls the file list while an entry moves.
    ListView1->setAutoScroll(false);
    connect(ListView1, &QAbstractItemView::pressed, this, &Form1::ListView1_ItemClick);
}

void Form1::PushButton5_Click()
{
    m_addCommands->PushButton5_Click();
}

void Form1::PushButton2_Click()
{
    m_addCommands->PushButton2_Click();
}

void Form1::PushButton15_Click()
{
    m_addCommands->PushButton15_Click();
}

void Form1::PushButton21_Click()
{
    m_addCommands->PushButton21_Click();
}
