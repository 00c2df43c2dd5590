#pragma once

#include "trap/ErrorReporter.h"

#include <QStringList>

// Keeps error-box texts instead of showing them: work on the worker thread
// hands them to the window's thread, which shows them.
class CollectedErrors : public ErrorReporter
{
public:
    void reportError(const QString &boxText) override { m_texts.append(boxText); }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};
