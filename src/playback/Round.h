#pragma once

#include "RoundKeeper.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlayList;

// The round over the play list: in random order every file is drawn once
// before any file comes again. A file listed twice is one file. The heard
// files are kept by a RoundKeeper, so the round outlives the run; the rest
// is made again from the play list whenever its items change (looked at on
// every use), so files added join the round unheard, files removed leave it
// and files that stay keep what they were.
//
// Per play-list item it keeps one byte, and the unheard files' first items
// in a vector (a draw takes one at random, a heard file is swapped out):
// some 500 KB for 100,000 files.
class Round
{
public:
    // Without a keeper, the round lasts as long as this object.
    explicit Round(const PlayList &playList, RoundKeeper *keeper = nullptr);
    ~Round();
    Round(const Round &) = delete;
    Round &operator=(const Round &) = delete;

    // Distinct files in the play list, and how many of them were heard this round.
    int files();
    int heard();
    bool isComplete() { return files() > 0 && heard() == files(); }
    // Whether the file at this play-list position was heard this round.
    bool isHeard(int position);

    // A play-list position, drawn uniformly over the files not heard this
    // round, leaving out the current item's file while another is left.
    // When every file was heard the draw begins the next round: any file but
    // the one heard last (before anything was heard in this run, the current
    // item). wholeNumber(n) gives a whole number from 1 to n. 0 for an empty
    // play list.
    int draw(const std::function<int(int)> &wholeNumber, int current);

    // A section of this file started (or the file could not be played, which
    // counts as a section that ended at once). position: where the play list
    // shows it, looked up by its path when it shows another. In a complete
    // round it begins the next one.
    void markHeard(int position, const QString &path);
    // Every file unheard again ("Start a New Round").
    void startNew();

    // Changes whenever what the round counts or draws from does.
    quint64 version();
    // Called after every change, once the round is consistent again.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    enum Flag : quint8 {
        Heard = 1, // on a file's first item only
        Repeat = 2, // an earlier item holds the same text
        Shared = 4, // the text stands in more than one item
    };

    void syncIfChanged();
    void sync();
    // Every file's first item unheard.
    void unhearAll();
    // The 0-based item whose text first names the file of item i.
    int firstItemOf(int i) const;
    int firstItemOf(QByteArrayView utf8, int hint) const;
    // A whole number from 1 to count that `accept` takes, uniformly.
    int pick(const std::function<int(int)> &wholeNumber, int count, const std::function<bool(int)> &accept) const;
    void changed();

    const PlayList &m_playList;
    std::unique_ptr<MemoryRoundKeeper> m_ownKeeper;
    RoundKeeper &m_keeper;
    quint64 m_listVersion = ~quint64(0);
    std::vector<quint8> m_flags;
    // 0-based first items of the files not heard, in no particular order.
    std::vector<quint32> m_unheard;
    int m_files = 0;
    // The file heard last, and its first item (-1 when the play list lacks it).
    std::optional<quint64> m_last;
    int m_lastItem = -1;
    quint64 m_version = 0;
    std::function<void()> m_changed;
};
