#pragma once

#include <QString>

// Root reads every folder whatever its mode. While this lives, the calling
// thread drops that power from its effective capabilities, so chmod 000
// denies as it does for any user; it is given back at the end.
class DacOverrideOff
{
public:
    DacOverrideOff();
    ~DacOverrideOff();
    DacOverrideOff(const DacOverrideOff &) = delete;
    DacOverrideOff &operator=(const DacOverrideOff &) = delete;

private:
    bool m_dropped = false;
    unsigned m_savedEffective[2] = {0, 0};
};

// Sets a folder's mode and restores the old one when it goes.
class ModeChange
{
public:
    ModeChange(QString path, unsigned mode);
    ~ModeChange();
    ModeChange(const ModeChange &) = delete;
    ModeChange &operator=(const ModeChange &) = delete;

private:
    QString m_path;
    unsigned m_oldMode = 0755;
};

// True when this thread is refused a listing of the folder.
bool listingDenied(const QString &folder);

// True when this thread may make a file in the folder (tried, and undone).
bool canCreateIn(const QString &folder);
