/*
 * Answers the media-player interface from the session itself rather than from its transport. The
 * status comes from the session's run state, the file, length and position from its player, and
 * the volume from the session. Each transport call goes to the session's matching method, and
 * raise and quit go to the window.
 */
#include "SessionMprisHost.h"

#include "Form1.h"
#include "Player.h"
#include "SkimSession.h"

SessionMprisHost::SessionMprisHost(SkimSession &session, Form1 &window)
    : m_session(session)
    , m_window(window)
{
}

MprisHost::Status SessionMprisHost::status() const
{
    // Stopped breaks out to the shared return, which also catches any value outside the three
    // cases.
    switch (m_session.state()) {
    case RunState::Playing:
        return Status::Playing;
    case RunState::Paused:
        return Status::Paused;
    case RunState::Stopped:
        break;
    }
    return Status::Stopped;
}

QString SessionMprisHost::currentFile() const
{
    const Player *player = m_session.player();
    return player ? player->fileName() : QString();
}

double SessionMprisHost::duration() const
{
    const Player *player = m_session.player();
    return player ? player->duration() : 0.0;
}

double SessionMprisHost::position() const
{
    const Player *player = m_session.player();
    // The player's own position, with no placement correction added.
    return player ? player->Position() : 0.0;
}

int SessionMprisHost::volumeLevel() const
{
    return m_session.volumeLevel();
}

void SessionMprisHost::setVolumeLevel(int level)
{
    m_session.setVolumeLevel(level);
}

bool SessionMprisHost::acceptsCalls() const
{
    return m_session.acceptsCommands();
}

// These pass on without checking acceptsCalls, which the caller asks separately.
void SessionMprisHost::startOrStop()
{
    m_session.startStop();
}

void SessionMprisHost::pauseOrResume()
{
    m_session.pauseResume();
}

void SessionMprisHost::previous()
{
    m_session.previous();
}

void SessionMprisHost::next()
{
    m_session.next();
}

void SessionMprisHost::raise(const QString &activationToken)
{
    m_window.raiseWindow(activationToken);
}

void SessionMprisHost::quit()
{
    // With a box open the program ends as a logout ends it, waiting on no box.
    m_window.Form_QueryUnload(!acceptsCalls());
}

void SessionMprisHost::openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    m_session.addCommandLinePaths(arguments, workingFolder);
}

void SessionMprisHost::openAndPlay(const QString &path)
{
    m_session.openAndPlay(path);
}
