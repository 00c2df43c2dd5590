#pragma once

#include "commands/Command.h"

#include <QString>
#include <array>

// The transport buttons' captions name the key of their command:
// "Next MP3 (Ctrl+Shift+B)". Where the desktop binds the keys (the portal),
// a caption names what the user bound there instead, or no key at all when
// that row is left unbound; everywhere else the captions stay as designed.
class HotKeyCaptions
{
public:
    // What the desktop shows for each row's trigger, in table order; empty
    // for a row left unbound.
    using Triggers = std::array<QString, HotKeyTable.size()>;

    // From now on the captions follow these triggers.
    void setTriggers(const Triggers &triggers);
    // Back to the designed captions.
    void clear();
    bool followsDesktop() const { return m_followDesktop; }

    // The caption to show for a designed one; texts without a key in them
    // are kept.
    QString caption(const QString &designed) const;

private:
    Triggers m_triggers;
    bool m_followDesktop = false;
};
