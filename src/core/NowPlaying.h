#pragma once

#include "Transport.h"

#include <QObject>
#include <QString>
#include <QTimer>

class Culling;

// What the window says of the file heard: its title, and one line with the
// file's name, album, folder and where the section lies in it. It changes
// when a section starts (not at every tick), when the run stops, and for a
// few seconds after a trash, which it names with a way back.
class NowPlaying : public QObject
{
    Q_OBJECT

public:
    // How long the line names a file moved to the trash.
    static constexpr int NoticeMs = 6000;

    NowPlaying(Transport &transport, Culling &culling, QObject *parent = nullptr);

    // A section plays or is paused.
    bool isShowing() const;
    // "NAME — Tessaloop" while a section is heard, else the product name.
    QString windowTitle() const;

    struct Line
    {
        QString name;
        QString album;
        // The file's folder, and the file's whole path.
        QString folder;
        QString path;
        // "m:ss–m:ss of m:ss": the section within the file.
        QString times;
        bool kept = false;
    };
    Line line() const;
    // Names the file last moved to the trash, for a few seconds after; empty
    // otherwise. The way back is the restore command.
    QString notice() const { return m_notice; }
    // What the sound did that the listener should know of (a section that
    // gave no sound and was moved past, a sound server being waited for);
    // empty otherwise. A passing one goes after NoticeMs.
    QString soundNotice() const { return m_soundNotice; }

    // "1:05–1:15 of 4:02"; an hour or more as "1:02:03".
    static QString times(double start, double end, double length);

signals:
    void changed();

private:
    void sectionStarted();
    void trashed(const QString &path);
    void showSoundNotice(const QString &text, bool lasting);

    Transport &m_transport;
    Culling &m_culling;
    bool m_kept = false;
    QString m_notice;
    QTimer m_noticeTimer;
    QString m_soundNotice;
    QTimer m_soundNoticeTimer;
};
