#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away home: points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME into a temporary folder for as long as it lives.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString settingsFile() const { return configHome() + QStringLiteral("/Halvergate.ini"); }
    // A fresh folder inside the home for test files.
    QString makeDir(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};
