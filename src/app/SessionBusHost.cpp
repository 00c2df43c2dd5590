/*
 * Answers the bus interfaces from the session. The run state comes from the transport, the file
 * facts from its player, and the volume and music rule from the options. Commands go through the
 * command gate, and raise and quit go to the window.
 */
#include "SessionBusHost.h"

#include "CommandGate.h"
#include "Form1.h"
#include "Options.h"
#include "Player.h"
#include "SkimSession.h"
#include "Transport.h"

SessionBusHost::SessionBusHost(SkimSession &session, Form1 &window)
    : m_session(session)
    , m_window(window)
{
}

RunState SessionBusHost::state() const
{
    return m_session.transport().state();
}

QString SessionBusHost::currentFile() const
{
    // The transport may have no player; each reader checks for it and then answers empty, zero or
    // default tags.
    const Player *player = m_session.transport().player();
    return player ? player->fileName() : QString();
}

double SessionBusHost::duration() const
{
    const Player *player = m_session.transport().player();
    return player ? player->duration() : 0.0;
}

double SessionBusHost::position() const
{
    const Player *player = m_session.transport().player();
    // Where in the file the section really is, once a first start placed
    // from an estimate is known exactly.
    return player ? player->Position() + player->placementCorrection() : 0.0;
}

TrackTags SessionBusHost::tags() const
{
    const Player *player = m_session.transport().player();
    return player ? player->tags() : TrackTags();
}

int SessionBusHost::volumeLevel() const
{
    return m_session.options().volumeLevel();
}

void SessionBusHost::setVolumeLevel(int level)
{
    m_session.options().setVolumeLevel(level);
}

MusicRule SessionBusHost::musicRule() const
{
    return m_session.options().musicRule();
}

bool SessionBusHost::acceptsCommands() const
{
    // The gate decides whether a command would be taken now; quit reads this as well.
    return m_session.gate().accepts();
}

void SessionBusHost::give(Command command)
{
    // Commands from the bus enter through the same gate as the hot keys' presses.
    m_session.gate().give(command);
}

void SessionBusHost::raise(const QString &activationToken)
{
    m_window.raiseWindow(activationToken);
}

void SessionBusHost::quit()
{
    // With a box open the program ends as a logout ends it, waiting on no box.
    m_window.Form_QueryUnload(!acceptsCommands());
}

void SessionBusHost::openPaths(const QList<QByteArray> &arguments, const QByteArray &workingFolder)
{
    m_session.addCommandLinePaths(arguments, workingFolder);
}

void SessionBusHost::openAndPlay(const QString &path)
{
    m_session.openAndPlay(path);
}
