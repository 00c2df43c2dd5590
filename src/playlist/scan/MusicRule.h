#pragma once

#include <QString>
#include <QStringList>

// What counts as music where files are taken by their names: the folder
// walks of the rebuild and of "Add All MP3 File(s) In Folder", and the file
// chooser's filter. MP3 only is the program's own rule and the default; all
// audio adds the other formats the player decodes. A value, handed to the
// rooms that filter: none of them reads the settings.
class MusicRule
{
public:
    enum Kind { Mp3Only, AllAudio };

    constexpr MusicRule(Kind kind = Mp3Only)
        : m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    bool operator==(const MusicRule &) const = default;

    // The extensions taken, separated by ";", as the walks split them.
    QString extensionList() const;
    // "*." and each extension, in the list's order.
    QStringList patterns() const;
    // The file chooser's filter: a description and the patterns.
    QString chooserFilter() const;
    // The media types of the extensions taken, as the desktop names them.
    QStringList mimeTypes() const;

    // The settings value "1" is all audio; anything else, MP3 only.
    static MusicRule fromSetting(const QString &value);
    QString settingValue() const;

private:
    Kind m_kind;
};
