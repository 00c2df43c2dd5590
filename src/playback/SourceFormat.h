#pragma once

#include <QString>
#include <functional>
#include <memory>

typedef struct _GstElement GstElement;

// What a file format adds to decoding sections of a file: an exact length
// where GStreamer only estimates one, and a direct way to the frame a start
// needs where GStreamer would walk there from the start of the file.
// Everything here may read the file and wait, so it runs on the source's own
// thread, never on the window's.
class SourceFormat
{
public:
    virtual ~SourceFormat() = default;

    // The support the file's format needs, or none.
    static std::unique_ptr<SourceFormat> forFile(const QString &path);

    // An element of the file's decoding pipeline was made (on a streaming
    // thread).
    virtual void elementAdded(GstElement *element) = 0;
    // The length in seconds, given GStreamer's (0 when it has none).
    virtual double seconds(double reported) = 0;
    // A length that became exact after the load (0 while there is none);
    // answers at once, on any thread.
    virtual double laterSeconds() const = 0;
    // Before the accurate seek to start: true when the decoder will begin
    // close to start instead of at the start of the file.
    virtual bool prepareSeek(double start) = 0;
    // How much the decoder must decode before a start for its first samples
    // to be the file's; those samples are decoded and thrown away.
    virtual double prerollSeconds() const { return 0.0; }
    // A start placed from an estimate (the frames not counted yet): how far
    // the section really began after where it was asked to, once the count
    // tells (0 until then, and for every exact start). Any thread.
    virtual double startCorrection() const { return 0.0; }
    // Called (on any thread) when laterSeconds or startCorrection change.
    void setOnChange(std::function<void()> changed) { m_changed = std::move(changed); }

protected:
    // What setOnChange was given, to call later from elsewhere.
    std::function<void()> onChange() const { return m_changed; }

private:
    std::function<void()> m_changed;
};
