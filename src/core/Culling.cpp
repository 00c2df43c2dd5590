#include "Culling.h"

#include "CommandGate.h"
#include "Lists.h"
#include "RecycleBin.h"
#include "Transport.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

Culling::Culling(Lists &lists, Transport &transport, CommandGate &gate, MessageBoxes &boxes, QObject *parent)
    : QObject(parent)
    , m_lists(lists)
    , m_transport(transport)
    , m_gate(gate)
    , m_boxes(boxes)
{
}

void Culling::trashCurrentFile()
{
    m_gate.runListCommand([this] {
        PathListModel &files = m_lists.fileList();
        ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"));
        int position = 0;
        QString path;
        trap.step(100, [&] {
            position = files.selectedPosition();
            if (position < 1)
                throw TrapError(TrapErrors::IndexOutOfBounds);
            path = files.item(position);
        });
        bool moved = false;
        trap.step(102, [&] {
            if (position == 0)
                return; // nothing selected: nothing to move
            const RecycleBin::Result result = SendToRecycleBin(path, RecycleBin::ToTrash);
            moved = result.moved;
            if (!moved)
                m_boxes.message(RecycleBin::failureText(path, result.reason));
        });
        // The entry read at 100 goes, even if a box above let the selection move.
        trap.step(104, [&] {
            if (position == 0 || position > files.count())
                throw TrapError(TrapErrors::IndexOutOfBounds);
            files.removeAt(position);
        });
        // The program moved the file away itself, so the play list must not
        // offer it again before the next rebuild.
        if (moved)
            m_lists.playList().removeAll(path);
        // On as after "Next": the next section, "Stop Playing" and "Pause" (106 to 110).
        trap.step(106, [&] { m_transport.next(); });
    });
}
