#include "Form1.h"
#include "settings/SettingsKeys.h"

#include "Player.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "settings/SettingsStore.h"
#include "trap/MessageBoxes.h"
#include "work/PlayListWait.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeView>

void Form1::connectPlaybackHandlers()
{
    m_tmrTimer.setInterval(100);
    connect(&m_tmrTimer, &QTimer::timeout, this, &Form1::tmrTimer_Timer);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(ListView1, &QTreeView::clicked, this, &Form1::ListView1_Click);
}

void Form1::createPlayer()
{
    m_player = m_services.makePlayer();
    m_sequencer = std::make_unique<SectionSequencer>(*m_player, m_playList, *m_services.random, m_boxes, *this);
    m_transport = std::make_unique<TransportCommands>(*m_player, *m_sequencer, m_boxes);
    // Captions change before any box a command shows, as the user sees them.
    m_transport->setCaptionsChanged([this] { showTransportCaptions(); });
    // The sequencer owns the player's end-of-stream handler. The window's
    // next tick settles the section timer after it, as the timer runs
    // whenever something plays.
}

void Form1::showTransportCaptions()
{
    PushButton1->setText(keyCaption(m_transport->PushButton1Caption()));
    PushButton4->setText(keyCaption(m_transport->PushButton4Caption()));
    refreshMpris();
}

// The section timer only runs while something plays, so a stopped or paused
// program does no work.
void Form1::updateSectionTimer()
{
    if (m_player && m_player->State() == Player::Playing)
        enableSectionTimer();
    else
        m_tmrTimer.stop();
}

void Form1::runTransportCommand(void (TransportCommands::*command)())
{
    if (!m_transport)
        return;
    // The buttons, the file-list click and the hot keys all come through
    // here, so all of them wait alike for a play list still being built.
    m_playListWait->run([this, command] {
        ((*m_transport).*command)();
        showTransportCaptions();
        updateSectionTimer();
    });
}

void Form1::PushButton1_Click()
{
    runTransportCommand(&TransportCommands::PushButton1_Click);
}

void Form1::PushButton4_Click()
{
    runTransportCommand(&TransportCommands::PushButton4_Click);
}

void Form1::PushButton6_Click()
{
    runTransportCommand(&TransportCommands::PushButton6_Click);
}

void Form1::PushButton7_Click()
{
    runTransportCommand(&TransportCommands::PushButton7_Click);
}

void Form1::ListView1_Click()
{
    if (m_fileList.isEmpty() || !m_sequencer)
        return;
    m_sequencer->state().HoldCurrentItem = true;
    m_sequencer->state().PendingItem = m_fileList.selectedPosition();
    PushButton1_Click();
}

void Form1::tmrTimer_Timer()
{
    if (!m_sequencer)
        return;
    m_sequencer->tmrTimer_Timer();
    updateSectionTimer();
}

void Form1::Slider1_Change()
{
    Frame3->setTitle(QStringLiteral("Volume Level = ") + QString::number(Slider1->value()));
    m_settings.save(QLatin1String(SettingsKeys::VolumeLevel), QString::number(Slider1->value()));
    if (m_player)
        m_player->setVolume(TransportCommands::SliderToVolume(Slider1->value()));
}

SequencerHost::PlayMode Form1::playMode() const
{
    if (Option1->isChecked())
        return PlayMode::Random;
    if (Option2->isChecked())
        return PlayMode::InOrder;
    return PlayMode::Neither;
}

QString Form1::secondsText() const
{
    return Text1->text();
}

void Form1::enableSectionTimer()
{
    if (!m_tmrTimer.isActive())
        m_tmrTimer.start();
}

void Form1::GoToItem(const QString &path)
{
    mprisSectionStarted();
    if (!isVisible())
        return;
    const int count = m_fileList.count();
    if (count == 0)
        return;
    for (int i = 1; i <= count; ++i) {
        if (m_fileList.item(i) == path) {
            m_fileList.select(i);
            ListView1->scrollTo(m_fileList.index(i - 1, 0), QAbstractItemView::EnsureVisible);
            ScrollToItem(i);
            return;
        }
    }
}

// Makes the item the top row, as far as the list can scroll, and gives the
// file list the focus.
void Form1::ScrollToItem(int index)
{
    ListView1->scrollTo(m_fileList.index(index - 1, 0), QAbstractItemView::PositionAtTop);
    m_fileList.select(index);
    ListView1->setFocus(Qt::OtherFocusReason);
}
