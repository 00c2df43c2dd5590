#include "SectionSequencer.h"

#include "PlayList.h"
#include "Player.h"
#include "RandomSource.h"
#include "files/FileChecks.h"
#include "settings/NumberConversion.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <cmath>

namespace {

const QString Module = QStringLiteral("Form1");

class Reentry
{
public:
    explicit Reentry(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~Reentry() { m_flag = false; }
    Reentry(const Reentry &) = delete;
    Reentry &operator=(const Reentry &) = delete;

private:
    bool &m_flag;
};

}

SectionSequencer::SectionSequencer(Player &player, PlayList &playList, RandomSource &random, MessageBoxes &boxes,
                                   SequencerHost &host)
    : m_player(player)
    , m_playList(playList)
    , m_random(random)
    , m_boxes(boxes)
    , m_host(host)
{
    // The end of the stream ends the section at once, also when the section
    // end was rounded past the end of the file.
    m_player.setEndOfStreamHandler([this] { tmrTimer_Timer(); });
}

SectionSequencer::~SectionSequencer()
{
    m_player.setEndOfStreamHandler({});
}

void SectionSequencer::PlayTheFile(bool Backward, bool Navigate)
{
    Reentry reentry(m_inPlayTheFile);
    ErrorTrap trap(m_boxes, Module, QStringLiteral("PlayTheFile"));

    if (trap.test(100, [&] { return m_playList.isEmpty(); })) {
        trap.step(102, [&] { m_boxes.message(QLatin1String(NoFilesAdded)); });
        return;
    }
    int seconds = 0;
    if (!readSeconds(trap, seconds))
        return;
    if (trap.test(104, [&] { return Navigate; }))
        trap.step(106, [&] { m_state.HoldCurrentItem = false; });

    chooseItem(trap, Backward);

    trap.step(132, [&] { m_state.HoldCurrentItem = false; });
    QString path;
    trap.step(134, [&] { path = m_playList.item(m_playList.current()); });
    if (trap.test(136, [&] { return path.isEmpty(); })) {
        trap.step(138, [&] { m_boxes.message(QLatin1String(NoFileSelected)); });
        return;
    }
    if (trap.test(140, [&] { return !isNormalFile(path); })) {
        trap.step(142, [&] { m_boxes.message(QLatin1String(FileMissing)); });
        return;
    }
    trap.step(144, [&] { m_state.IsPlaying = true; });
    trap.step(146, [&] { m_player.setFileName(path); });

    double d = 0.0;
    trap.step(148, [&] {
        const double u = m_random.uniform();
        d = m_player.duration();
        m_player.setPosition(std::floor(d + 1.0) * u);
    });
    if (trap.test(SecondsFirstUsedAt, [&] { return d - m_player.Position() < seconds; })) {
        trap.step(152, [&] { m_player.setPosition(d - seconds); });
        if (trap.test(154, [&] { return m_player.Position() < 0.0; }))
            trap.step(156, [&] { m_player.setPosition(0.0); });
    }
    trap.step(158, [&] { m_state.SectionEnd = NumberConversion::toInt32(m_player.Position() + seconds); });
    if (trap.test(160, [&] { return m_state.SectionEnd > d; }))
        trap.step(162, [&] { m_state.SectionEnd = NumberConversion::toInt32(d); });
    trap.step(164, [&] { m_player.setStopPosition(m_state.SectionEnd); });
    trap.step(166, [&] { m_player.Play(); });
    trap.step(168, [&] { m_host.enableSectionTimer(); });
    trap.step(170, [&] { m_host.GoToItem(path); });
}

// Checked before anything changes, so a bad text starts no section and the
// run goes on with what plays; the box comes once, not at every tick.
bool SectionSequencer::readSeconds(ErrorTrap &trap, int &seconds)
{
    try {
        seconds = NumberConversion::toInt16(m_host.secondsText());
        return true;
    } catch (const std::exception &e) {
        if (!m_secondsErrorShown) {
            m_secondsErrorShown = true;
            trap.fail(SecondsFirstUsedAt, QString::fromUtf8(e.what()));
        }
        return false;
    }
}

void SectionSequencer::chooseItem(ErrorTrap &trap, bool Backward)
{
    if (trap.test(108, [&] { return m_state.PendingItem != 0; })) {
        trap.step(110, [&] { m_playList.setCurrent(m_state.PendingItem); });
        trap.step(112, [&] { m_state.PendingItem = 0; });
    } else if (trap.test(114, [&] { return m_host.playMode() == SequencerHost::PlayMode::Random; })) {
        int count = 0;
        int r = 0;
        trap.step(116, [&] {
            count = m_playList.count();
            r = GenerateRandomNumber(count);
        });
        while (trap.test(118, [&] { return count > 1 && r == m_playList.current(); }))
            trap.step(120, [&] { r = GenerateRandomNumber(count); });
        trap.step(122, [&] { m_playList.setCurrent(r); });
    } else if (trap.test(124, [&] {
                   return m_host.playMode() == SequencerHost::PlayMode::InOrder && !m_state.HoldCurrentItem;
               })) {
        const int count = m_playList.count();
        const int current = m_playList.current();
        if (trap.test(126, [&] { return Backward; }))
            trap.step(128, [&] { m_playList.setCurrent(current > 1 ? current - 1 : count); });
        else
            trap.step(130, [&] { m_playList.setCurrent(current < count ? current + 1 : 1); });
    }
}

int SectionSequencer::GenerateRandomNumber(int n)
{
    ErrorTrap trap(m_boxes, QStringLiteral("Main"), QStringLiteral("GenerateRandomNumber"));
    int r = 0;
    trap.step(100, [&] {
        if (n < 1)
            throw TrapError("Invalid procedure call or argument");
        r = m_random.wholeNumber(n);
    });
    return r;
}

void SectionSequencer::tmrTimer_Timer()
{
    // No section starts inside another, nor behind an open box.
    if (m_inPlayTheFile || m_boxes.isShowing())
        return;
    // A play list emptied while a section played would say "No files added."
    // at every tick; once is enough, and sections go on by themselves when a
    // rebuild brings files again.
    if (!m_playList.isEmpty())
        m_emptyPlayListReported = false;
    else if (m_emptyPlayListReported)
        return;
    if (m_player.duration() == 0.0)
        return;
    if (m_player.Position() >= m_state.SectionEnd || m_player.hasEnded()) {
        m_emptyPlayListReported = m_playList.isEmpty();
        PlayTheFile(false, false);
    }
}
