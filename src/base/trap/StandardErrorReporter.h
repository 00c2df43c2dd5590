#pragma once

#include "names/ProductName.h"
#include "trap/ErrorReporter.h"

#include <QString>

#include <cstdio>

// Writes the text of each error box to standard error instead of showing it,
// for work that nobody can be asked to confirm (a shutdown by signal or at
// logout).
class StandardErrorReporter : public ErrorReporter
{
public:
    void reportError(const QString &boxText) override
    {
        // One line: the description and where it happened, without the plea
        // for a screenshot.
        QString line = boxText.section(QStringLiteral("\r\r"), 0, 0);
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        std::fprintf(stderr, "%s: %s\n", ProductName, line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
};
