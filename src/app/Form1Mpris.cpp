#include "Form1.h"

#include "MprisService.h"
#include "Player.h"
#include "TransportCommands.h"
#include "trap/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>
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
        if (m_form.PushButton1->text() != QLatin1String(TransportCommands::StopCaption))
            return Status::Stopped;
        if (m_form.PushButton4->text() == QLatin1String(TransportCommands::ResumeCaption))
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
    void raise() override
    {
        m_form.show();
        m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
        m_form.raise();
        m_form.activateWindow();
    }
    void quit() override { m_form.Form_QueryUnload(); }

private:
    Form1 &m_form;
    MessageBoxes &m_boxes;
};

}

bool Form1::startMpris(const QDBusConnection &bus)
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
    // Every way the slider moves (drag, keys, start-up, the bus) goes past here.
    connect(Slider1, &QSlider::valueChanged, m_mpris, &MprisService::refresh);
    return true;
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
