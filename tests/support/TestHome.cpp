/*
 * Points HOME and the three XDG folders at a fresh temporary folder for as long as the object
 * lives. Each folder is created and each old value saved first, and the destructor puts the old
 * values back.
 */
#include "support/TestHome.h"

#include <QDir>
#include <QtGlobal>

namespace {
const char *const Vars[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
}

TestHome::TestHome()
{
    Q_ASSERT(m_dir.isValid());
    const QString values[4] = {m_dir.path(), configHome(), dataHome(), m_dir.path() + QStringLiteral("/cache")};
    for (int i = 0; i < 4; ++i) {
        m_saved[i] = qgetenv(Vars[i]);
        QDir().mkpath(values[i]);
        qputenv(Vars[i], values[i].toLocal8Bit());
    }
}

TestHome::~TestHome()
{
    for (int i = 0; i < 4; ++i)
        qputenv(Vars[i], m_saved[i]);
}

QString TestHome::makeDir(const QString &relative) const
{
    const QString p = m_dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(p);
    return p;
}
