#pragma once

// The last thing before the process ends. A thread held in a read that never
// returns (a share that stopped answering) keeps the process and its open
// files alive after the end; its connections must not outlive the program's
// will to end, or the window stays on screen, frozen, and the bus names stay
// taken for a later start to address.
namespace ProcessEnd {
// Shuts down every socket the process holds (the display, the buses, the
// sound server), so each peer sees the program gone at once.
void releaseConnections();
}
