#include "Form1.h"

#include "MprisService.h"
#include "Player.h"
#include "RemoteService.h"
#include "SectionSequencer.h"
#include "TransportCommands.h"
#include "WaylandSession.h"
#include "drop/ListDrops.h"
#include "trap/MessageBoxes.h"
#include "work/ListJobRunner.h"

#include <QApplication>
#include <QSlider>

namespace {

// The window as the bus sees it: its captions, its player and its slider,
// and the buttons' own handlers.
class WindowMprisHost : public QObject, public MprisHost
{
public:
    WindowMprisHost(Form1 &form, MessageBoxes &boxes)
        : QObject(&form)
        , m_form(form)
        , m_boxes(boxes)
    {
    }

    Status status() const override
    {
        // The commands' own captions: the buttons may name other keys.
        const TransportCommands *transport = m_form.transport();
        if (!transport || transport->PushButton1Caption() != QLatin1String(TransportCommands::StopCaption))
            return Status::Stopped;
        if (transport->PushButton4Caption() == QLatin1String(TransportCommands::ResumeCaption))
            return Status::Paused;
        return Status::Playing;
    }
    QString currentFile() const override { return m_form.player() ? m_form.player()->fileName() : QString(); }
    double duration() const override { return m_form.player() ? m_form.player()->duration() : 0.0; }
    double position() const override { return m_form.player() ? m_form.player()->Position() : 0.0; }
    int volumeLevel() const override { return m_form.Slider1->value(); }
    void setVolumeLevel(int level) override { m_form.Slider1->setValue(level); }
    bool acceptsCalls() const override
    {
        return !m_boxes.isShowing() && !QApplication::activeModalWidget() && !QGuiApplication::modalWindow();
    }
    void startOrStop() override { m_form.PushButton1_Click(); }
    void pauseOrResume() override { m_form.PushButton4_Click(); }
    void previous() override { m_form.PushButton6_Click(); }
    void next() override { m_form.PushButton7_Click(); }
    void raise(const QString &activationToken) override
    {
        // A Wayland compositor gives the focus only with a token that stands
        // for the user's own action; Qt's Wayland plugin presents the one in
        // this variable at the next activation, then forgets it.
        if (onNativeWayland() && !activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        m_form.show();
        m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
        m_form.raise();
        m_form.activateWindow();
    }
    void quit() override
    {
        m_form.Form_QueryUnload(acceptsCalls() ? Form1::CloseCause::CloseBox : Form1::CloseCause::Outside);
    }
    void openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder) override
    {
        m_form.addCommandLinePaths(arguments, workingFolder);
    }
    void openAndPlay(const QString &path) override { m_form.openAndPlay(path); }

private:
    Form1 &m_form;
    MessageBoxes &m_boxes;
};

}

bool Form1::startBusServices(const QDBusConnection &bus)
{
    if (m_mpris)
        return false;
    auto *host = new WindowMprisHost(*this, m_boxes);
    auto *service = new MprisService(*host, this);
    if (!service->start(bus)) {
        delete service;
        delete host;
        return false;
    }
    m_mpris = service;
    m_busConnection = bus.name();
    // Every way the slider moves (drag, keys, start-up, the bus) goes past here.
    connect(Slider1, &QSlider::valueChanged, m_mpris, &MprisService::refresh);
    // Later starts hand their commands and paths to this copy.
    auto *remote = new RemoteService(*host, this);
    if (!remote->start(bus))
        delete remote;
    return true;
}

void Form1::openAndPlay(const QString &path)
{
    const int before = m_fileList.count();
    m_listDrops->ListView1_OLEDragDrop({path});
    // The new entry stands at the same place in the play list once it is
    // rebuilt; a pending item plays next, whatever the state.
    const auto play = [this, before] {
        if (m_fileList.count() <= before || !m_sequencer || m_boxes.isShowing())
            return;
        m_sequencer->state().HoldCurrentItem = true;
        m_sequencer->state().PendingItem = before + 1;
        PushButton7_Click();
    };
    if (!m_listJobs->isBusy()) {
        play();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_listJobs.get(), &ListJobRunner::idle, this, [once, play] {
        QObject::disconnect(*once);
        play();
    });
}

void Form1::refreshMpris()
{
    if (m_mpris)
        m_mpris->refresh();
}

void Form1::mprisSectionStarted()
{
    if (m_mpris)
        m_mpris->sectionStarted();
}
