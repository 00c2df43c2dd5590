#pragma once

#include "tags/TrackTags.h"

#include <QString>
#include <functional>
#include <memory>

typedef struct _GstBus GstBus;
typedef struct _GstSample GstSample;

// A file opened for one section: a decoding pipeline of its own (uridecodebin
// into an appsink that hands out 32-bit float stereo at the file's rate) and
// a thread of its own that opens it, reads its length, seeks to the section's
// start and, once the last reference to the source goes, takes the pipeline
// down. Every wait is on that thread and bounded, none on the window's; a
// file whose reads hang holds up its own thread and nothing else.
//
// Progress (Loaded, Positioned, Failed) is posted to the inbox bus as an
// application message named ReportName with the fields "id" and "stage".
class SectionSource
{
public:
    enum class Stage { Opening, Loaded, Positioning, Positioned, Failed };
    static constexpr const char *ReportName = "tessaloop-source";
    // Posted (with the field "id") when the length or the start became
    // exact after the load: a first start placed from an estimate.
    static constexpr const char *ExactName = "tessaloop-source-exact";
    // A file that is not ready within this counts as one that cannot be played.
    static constexpr int ReadyWithinMs = 5000;

    struct Streams
    {
        bool audio = false;
    };

    // wake runs on streaming threads when samples arrive or the stream ends.
    static std::shared_ptr<SectionSource> open(const QString &path, quint64 id, GstBus *inbox,
                                               std::function<void()> wake);
    ~SectionSource();
    SectionSource(const SectionSource &) = delete;
    SectionSource &operator=(const SectionSource &) = delete;

    quint64 id() const;
    QString path() const;
    Stage stage() const;

    // Once loaded.
    Streams streams() const;
    // What the file's tags say, as the pipeline found them (the readers of
    // every format post them while the file opens).
    TrackTags tags() const;
    // The length in seconds; for a file whose length was estimated at the
    // load, exact once it is known.
    double seconds() const;

    // How far the section really began after the start it was asked for,
    // once known (0 for an exact start and until the count tells).
    double startCorrection() const;

    // Seeks to start, ending the stream at stop (stop <= start: at the end of
    // the file); Positioned or Failed follows. Once per source.
    void position(double start, double stop);
    // The seek went straight to the frame before the start.
    bool usedFramePositions() const;

    // A readiness bound ran out: fails the source unless it reached stage,
    // and reports it. Any thread.
    void failUnlessReached(Stage stage);

    // For the feeder: the next decoded sample (owned by the caller), or none
    // yet. ended() once the last one was taken or the stream broke off.
    GstSample *takeSample();
    bool ended() const;

private:
    struct Core;
    explicit SectionSource(std::shared_ptr<Core> core);

    std::shared_ptr<Core> m_core;
};
