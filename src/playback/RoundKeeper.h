#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

// Where the round's heard files are kept between runs, each by the hash of
// its path (PathHash).
class RoundKeeper
{
public:
    virtual ~RoundKeeper() = default;

    struct Kept
    {
        // Ascending.
        std::vector<quint64> heard;
        // The file that completed the round, while no new one has begun.
        std::optional<quint64> last;
    };
    virtual Kept read() const = 0;
    // A file heard. beginsRound: nothing else counts as heard any more;
    // completesRound: it was the last file of the play list not heard.
    virtual void add(quint64 hash, bool beginsRound, bool completesRound) = 0;
    // A new round with nothing heard.
    virtual void clear() = 0;
};

// A round kept for this run only.
class MemoryRoundKeeper : public RoundKeeper
{
public:
    Kept read() const override { return m_kept; }
    void add(quint64 hash, bool beginsRound, bool completesRound) override;
    void clear() override { m_kept = Kept(); }

private:
    Kept m_kept;
};
