/*
 * Turns the transport's current section and the culling's trash, keep and restore signals into the
 * window title and the status line, emitting changed whenever shown text may differ. Two
 * single-shot timers of NoticeMs each clear one kind of notice: the trash notice and a passing
 * sound notice. The kept flag is read from the culling at each section start, and it is set when
 * the heard file is kept.
 */
#include "NowPlaying.h"

#include "Culling.h"
#include "names/ProductName.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

QString clock(double seconds)
{
    // Negative, infinite or NaN seconds show as 0:00, and fractions are dropped. For example,
    // 3723.9 gives whole 3723, h 1, m 2, s 3, shown as "1:02:03". 65 gives "1:05": minutes are
    // padded to two digits only when hours show.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    const QString mmss = QStringLiteral("%1:%2").arg(h > 0 ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))
                                                         : QString::number(m))
                             .arg(s, 2, 10, QLatin1Char('0'));
    return h > 0 ? QString::number(h) + QLatin1Char(':') + mmss : mmss;
}

}

NowPlaying::NowPlaying(Transport &transport, Culling &culling, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_culling(culling)
    , m_noticeTimer(this)
    , m_soundNoticeTimer(this)
{
    m_soundNoticeTimer.setSingleShot(true);
    m_soundNoticeTimer.setInterval(NoticeMs);
    // On timeout the notice is cleared with lasting set, which also stops the timer.
    connect(&m_soundNoticeTimer, &QTimer::timeout, this, [this] { showSoundNotice(QString(), true); });
    connect(&transport, &Transport::soundNotice, this, &NowPlaying::showSoundNotice);
    m_noticeTimer.setObjectName(QStringLiteral("NoticeTimer"));
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(NoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.clear();
        emit changed();
    });
    connect(&transport, &Transport::sectionStarted, this, &NowPlaying::sectionStarted);
    connect(&transport, &Transport::stateChanged, this, &NowPlaying::changed);
    connect(&transport, &Transport::sectionCorrected, this, &NowPlaying::changed);
    connect(&culling, &Culling::trashed, this, &NowPlaying::trashed);
    // A restore takes the trash notice down at once, and stopping the timer spares a second
    // changed signal.
    connect(&culling, &Culling::restored, this, [this] {
        m_notice.clear();
        m_noticeTimer.stop();
        emit changed();
    });
    connect(&culling, &Culling::kept, this, [this](const QString &path) {
        // A keep changes the line only when it is for the file being heard.
        if (path == m_transport.section().path) {
            m_kept = true;
            emit changed();
        }
    });
}

bool NowPlaying::isShowing() const
{
    return m_transport.state() != RunState::Stopped && !m_transport.section().path.isEmpty();
}

QString NowPlaying::windowTitle() const
{
    if (!isShowing())
        return QLatin1String(ProductName);
    return line().name + QStringLiteral(" \u2014 ") + QLatin1String(ProductName);
}

NowPlaying::Line NowPlaying::line() const
{
    const Transport::Section &heard = m_transport.section();
    Line out;
    // When nothing is showing, every field of the line stays empty.
    if (!isShowing())
        return out;
    out.name = TrackNames::name(heard.path, heard.tags);
    out.album = heard.tags.album;
    out.path = heard.path;
    out.folder = QDir::toNativeSeparators(QFileInfo(heard.path).path());
    out.times = times(heard.start, heard.end, heard.length);
    out.kept = m_kept;
    return out;
}

QString NowPlaying::times(double start, double end, double length)
{
    return clock(start) + QStringLiteral("\u2013") + clock(end) + QStringLiteral(" of ") + clock(length);
}

void NowPlaying::sectionStarted()
{
    // Recomputed at each section, so the kept mark of one file never carries over to the next.
    m_kept = m_culling.isKept(m_transport.section().path);
    emit changed();
}

void NowPlaying::showSoundNotice(const QString &text, bool lasting)
{
    // A lasting notice stops the timer so its text stays. A passing one restarts the timer before
    // the equality check, so repeating the same passing notice keeps it up for another full
    // NoticeMs.
    if (lasting)
        m_soundNoticeTimer.stop();
    else
        m_soundNoticeTimer.start();
    if (text == m_soundNotice)
        return;
    m_soundNotice = text;
    emit changed();
}

void NowPlaying::trashed(const QString &path)
{
    // The name is first made from the path alone. If the trashed file is the one heard, the line's
    // tag-based name replaces it.
    m_notice = QStringLiteral("Moved \u201c%1\u201d to the trash.").arg(TrackNames::name(path, {}));
    // The tags of the file heard, when it was the one heard.
    if (path == m_transport.section().path)
        m_notice = QStringLiteral("Moved \u201c%1\u201d to the trash.").arg(line().name);
    m_noticeTimer.start();
    emit changed();
}
