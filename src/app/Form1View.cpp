#include "Form1.h"

#include "SkimSession.h"
#include "TransportCommands.h"

#include <QPushButton>
#include <QSlider>
#include <QTreeView>

void Form1::connectSession()
{
    connect(&m_session, &SkimSession::stateChanged, this, &Form1::showState);
    connect(&m_session, &SkimSession::volumeLevelChanged, this, &Form1::showVolume);
    connect(&m_session, &SkimSession::sectionStarted, this, &Form1::GoToItem);
}

// The captions always show the state, so comparing a caption tells the state.
void Form1::showState(RunState state)
{
    PushButton1->setText(TransportCommands::PushButton1Caption(state));
    PushButton4->setText(TransportCommands::PushButton4Caption(state));
}

// A level set from elsewhere (the bus) moves the slider, whose own change
// then shows it.
void Form1::showVolume(int level)
{
    Slider1->setValue(level);
}

void Form1::GoToItem(const QString &path)
{
    if (!isVisible())
        return;
    PathListModel &files = m_session.fileList();
    const int count = files.count();
    for (int i = 1; i <= count; ++i) {
        if (files.item(i) == path) {
            files.select(i);
            ListView1->scrollTo(files.index(i - 1, 0), QAbstractItemView::EnsureVisible);
            ScrollToItem(i);
            return;
        }
    }
}

// Makes the item the top row, as far as the list can scroll, and gives the
// file list the focus.
void Form1::ScrollToItem(int index)
{
    PathListModel &files = m_session.fileList();
    ListView1->scrollTo(files.index(index - 1, 0), QAbstractItemView::PositionAtTop);
    files.select(index);
    ListView1->setFocus(Qt::OtherFocusReason);
}

void Form1::raiseWindow()
{
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}
