#pragma once

#include <QString>

// Where a trapped procedure sends the finished text of its error box.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    virtual void reportError(const QString &boxText) = 0;
};
