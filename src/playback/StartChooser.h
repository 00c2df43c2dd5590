#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Where a section starts, once the sequencer has drawn it: a chooser may
// move the start (off a silent stretch, onto the song's hook). Its answer
// comes on the window's thread, at once (inside choose) or later, but never
// later than the request's wait allows. Without a chooser the drawn start
// stands. The sequencer applies its own start arithmetic (the fit, the end)
// to whatever start is answered.
class StartChooser
{
public:
    // The answer may take this long after a command (Stop, Next, a click).
    static constexpr int CommandWaitMs = 20;

    struct Request
    {
        QString path;
        // The file's length as the player knows it, and the section's.
        double duration = 0.0;
        int seconds = 0;
        // The start as drawn, already fitted into the file.
        double drawn = 0.0;
        // The latest the answer may come, in milliseconds from now.
        int waitMs = CommandWaitMs;
    };
    using Answer = std::function<void(double start)>;

    virtual ~StartChooser() = default;
    // redraw gives a new start drawn and fitted as the first one was (on the
    // window's thread). Returns a ticket; 0 when the answer came already.
    virtual quint64 choose(const Request &request, std::function<double()> redraw, Answer answer) = 0;
    // The answer is wanted within waitMs from now (a command takes a section
    // that was still being chosen).
    virtual void hurry(quint64 ticket, int waitMs) = 0;
    // The answer is no longer wanted and will not come.
    virtual void cancel(quint64 ticket) = 0;
};
