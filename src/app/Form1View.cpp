#include "Form1.h"
#include "Rounds.h"

#include "ButtonCaptions.h"
#include "GlobalKeys.h"
#include "HotKeyCaptions.h"
#include "Lists.h"
#include "Hooks.h"
#include "NowPlaying.h"
#include "CommandGate.h"
#include "Options.h"
#include "SkimSession.h"
#include "Transport.h"
#include "WaylandSession.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeView>

void Form1::connectSession()
{
    connect(&m_transport, &Transport::stateChanged, this, &Form1::showState);
    connect(&m_transport, &Transport::sectionStarted, this, &Form1::GoToItem);
    connect(&m_options, &Options::playModeChanged, this, &Form1::showPlayMode);
    connect(&m_options, &Options::secondsTextChanged, this, &Form1::showSecondsText);
    connect(&m_options, &Options::volumeLevelChanged, this, &Form1::showVolume);
    connect(&m_session.nowPlaying(), &NowPlaying::changed, this, &Form1::showNowPlaying);
    connect(&m_session.rounds(), &Rounds::progressChanged, this, &Form1::showNowPlaying);
    connect(&m_session.hooks(), &Hooks::progressChanged, this, &Form1::showNowPlaying);
    connect(NowPlayingLine, &QLabel::linkActivated, this, [this](const QString &link) {
        if (link == QLatin1String(RestoreLink))
            m_session.gate().give(Command::Restore);
    });
}

// The title and the line say what plays; the line's folder is cut in the
// middle to fit, and its tip has the whole path. "Find Hooks Now" says how
// far it got after the name, or alone while nothing plays.
void Form1::showNowPlaying()
{
    const NowPlaying &now = m_session.nowPlaying();
    setWindowTitle(now.windowTitle());
    if (!now.notice().isEmpty()) {
        NowPlayingLine->setText(now.notice().toHtmlEscaped() + QStringLiteral(" <a href=\"%1\">Restore</a>")
                                                                   .arg(QLatin1String(RestoreLink)));
        NowPlayingLine->setToolTip(QStringLiteral("Restore the Last Trashed File (Ctrl+Z)"));
        return;
    }
    if (!now.soundNotice().isEmpty()) {
        NowPlayingLine->setText(now.soundNotice().toHtmlEscaped());
        NowPlayingLine->setToolTip(QString());
        return;
    }
    const NowPlaying::Line line = now.line();
    const QString hooks = m_session.hooks().progress();
    if (line.path.isEmpty()) {
        NowPlayingLine->setText(hooks.toHtmlEscaped());
        NowPlayingLine->setToolTip(QString());
        return;
    }
    QString first = QStringLiteral("<b>%1</b>").arg(line.name.toHtmlEscaped());
    if (!line.album.isEmpty())
        first += QStringLiteral(" \u2014 ") + line.album.toHtmlEscaped();
    if (line.kept)
        first += QStringLiteral(" \u00b7 kept");
    // How far the round (or the list) has come.
    const QString progress = m_session.rounds().progress();
    if (!progress.isEmpty())
        first += QStringLiteral(" \u00b7 ") + progress.toHtmlEscaped();
    if (!hooks.isEmpty())
        first += QStringLiteral(" \u00b7 ") + hooks.toHtmlEscaped();
    const QString rest = QStringLiteral(" \u00b7 ") + line.times;
    const QFontMetrics metrics(NowPlayingLine->font());
    const int room = NowPlayingLine->width() - metrics.horizontalAdvance(rest) - 4;
    const QString folder = metrics.elidedText(line.folder, Qt::ElideMiddle, qMax(room, 40));
    NowPlayingLine->setText(first + QStringLiteral("<br>") + folder.toHtmlEscaped() + rest.toHtmlEscaped());
    NowPlayingLine->setToolTip(line.path);
}

// The captions always show the state, with the keys the desktop bound where
// it binds them.
void Form1::showState(RunState state)
{
    PushButton1->setText(keyCaption(ButtonCaptions::startStop(state)));
    PushButton4->setText(keyCaption(ButtonCaptions::pauseResume(state)));
}

QString Form1::keyCaption(const QString &designed) const
{
    return m_keyCaptions->caption(designed);
}

// The options as the core holds them; showing one never saves it again.
void Form1::showPlayMode()
{
    const PlayMode mode = m_options.playMode();
    const QSignalBlocker random(Option1);
    const QSignalBlocker inOrder(Option2);
    if (mode == PlayMode::Neither) {
        // Exclusive buttons cannot all be cleared while they are exclusive.
        Option1->setAutoExclusive(false);
        Option2->setAutoExclusive(false);
        Option1->setChecked(false);
        Option2->setChecked(false);
        Option1->setAutoExclusive(true);
        Option2->setAutoExclusive(true);
        return;
    }
    (mode == PlayMode::Random ? Option1 : Option2)->setChecked(true);
}

void Form1::showSecondsText(const QString &text)
{
    if (Text1->text() == text)
        return;
    const QSignalBlocker blocker(Text1);
    Text1->setText(text);
}

void Form1::showVolume(int level)
{
    {
        const QSignalBlocker blocker(Slider1);
        Slider1->setValue(level);
    }
    Frame3->setTitle(QStringLiteral("Volume Level = ") + QString::number(Slider1->value()));
}

void Form1::showHotKeys(const HotKeyCaptions &captions, const QString &missingReason)
{
    *m_keyCaptions = captions;
    showState(m_transport.state());
    PushButton6->setText(keyCaption(QLatin1String(ButtonCaptions::Previous)));
    PushButton7->setText(keyCaption(QLatin1String(ButtonCaptions::Next)));
    if (missingReason.isEmpty())
        return;
    const QString why = QStringLiteral("The hot keys do not work in this session: %1.").arg(missingReason);
    const auto tip = [&](QPushButton *button, Command command) {
        button->setToolTip(why
                           + QStringLiteral("\nBind a key to this command in the desktop's keyboard settings "
                                            "instead:\n")
                           + commandLineOf(command));
    };
    tip(PushButton1, Command::StartStop);
    tip(PushButton4, Command::PauseResume);
    tip(PushButton6, Command::Previous);
    tip(PushButton7, Command::Next);
}

void Form1::GoToItem(const QString &path)
{
    if (!isVisible())
        return;
    PathListModel &files = m_lists.fileList();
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

// Makes the item the top row, as far as the list can scroll.
void Form1::ScrollToItem(int index)
{
    PathListModel &files = m_lists.fileList();
    ListView1->scrollTo(files.index(index - 1, 0), QAbstractItemView::PositionAtTop);
    files.select(index);
    // The selection shows the file; the keyboard stays where the user is.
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
