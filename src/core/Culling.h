#pragma once

#include <QObject>

class CommandGate;
class Lists;
class MessageBoxes;
class Transport;

// Getting rid of files while listening: the file goes to the desktop's trash,
// leaves the lists, and the next section follows as after "Next".
class Culling : public QObject
{
    Q_OBJECT

public:
    Culling(Lists &lists, Transport &transport, CommandGate &gate, MessageBoxes &boxes, QObject *parent = nullptr);

    // "Delete Current MP3 File To Recycling Bin": the selected file-list entry.
    void trashCurrentFile();

private:
    Lists &m_lists;
    Transport &m_transport;
    CommandGate &m_gate;
    MessageBoxes &m_boxes;
};
