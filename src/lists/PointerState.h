#pragma once

#include <QObject>

// The window's mouse pointer kind. Long list work shows the hourglass, and
// the clear and remove commands read it to tell whether the window is busy.
class PointerState : public QObject
{
    Q_OBJECT

public:
    enum Kind { Default = 0, Hourglass = 11, Custom = 99 };

    int kind() const { return m_kind; }
    bool isBusy() const { return m_kind == Hourglass; }
    void setKind(int kind)
    {
        if (kind == m_kind)
            return;
        m_kind = kind;
        emit changed(kind);
    }

signals:
    void changed(int kind);

private:
    int m_kind = Default;
};
