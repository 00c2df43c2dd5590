#include "Form1.h"

#include "SkimSession.h"
#include "TransportCommands.h"
#include "WaylandSession.h"

#include <QPushButton>
#include <QSlider>
#include <QTreeView>

void Form1::connectSession()
{
    connect(&m_session, &SkimSession::stateChanged, this, &Form1::showState);
    connect(&m_session, &SkimSession::volumeLevelChanged, this, &Form1::showVolume);
    connect(&m_session, &SkimSession::sectionStarted, this, &Form1::GoToItem);
}

// The captions always show the state, with the keys the desktop bound where
// it binds them.
void Form1::showState(RunState state)
{
    PushButton1->setText(keyCaption(TransportCommands::PushButton1Caption(state)));
    PushButton4->setText(keyCaption(TransportCommands::PushButton4Caption(state)));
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

void Form1::raiseWindow(const QString &activationToken)
{
    // A Wayland compositor gives the focus only with a token that stands for
    // the user's own action; Qt's Wayland plugin presents the one in this
    // variable at the next activation, then forgets it. Without one the
    // focus stays where it is.
    if (onNativeWayland() && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}
