/*
 * Implements the two MPRIS adaptors as thin forwarders. Each property read and each method call
 * goes straight to the matching MprisService member. Seek and SetPosition are the exceptions: they
 * accept the call and change nothing.
 */
#include "MprisAdaptors.h"

#include "MprisService.h"
#include "names/ApplicationId.h"
#include "names/ProductName.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService &service, QObject *parent)
    : QDBusAbstractAdaptor(parent)
    , m_service(service)
{
}

// A fixed constant, not asked of the service; desktopEntry() works the same way.
QString MprisRootAdaptor::identity() const
{
    return QLatin1String(ProductName);
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QLatin1String(ApplicationId);
}

void MprisRootAdaptor::Raise()
{
    // The service decides whether the call is acted on; the adaptor passes every call through.
    m_service.raise();
}

void MprisRootAdaptor::Quit()
{
    m_service.quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService &service, QObject *parent)
    : QDBusAbstractAdaptor(parent)
    , m_service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service.playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service.metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return m_service.volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_service.setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service.position();
}

void MprisPlayerAdaptor::Next()
{
    m_service.next();
}

void MprisPlayerAdaptor::Previous()
{
    m_service.previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_service.pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service.playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service.stop();
}

void MprisPlayerAdaptor::Play()
{
    m_service.play();
}

// QtDBus still answers with an empty reply, and no Seeked signal follows.
void MprisPlayerAdaptor::Seek(qlonglong)
{
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &, qlonglong)
{
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri)
{
    m_service.openUri(Uri);
}
