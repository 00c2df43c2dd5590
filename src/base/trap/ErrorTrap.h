#pragma once

#include "trap/ErrorReporter.h"
#include "trap/TrapError.h"

#include <QString>
#include <exception>
#include <utility>

// Runs the numbered steps of one procedure. A step that throws shows the error
// box naming the procedure and the step's line number, and the procedure goes
// on with its next step. A failing test of a conditional counts as true, so the
// steps it guards still run.
class ErrorTrap
{
public:
    static constexpr const char *DefaultProjectWord = "Quenbrook";
    static constexpr const char *ScanProjectWord = "Larchmere";
    static constexpr const char *BuildDate = "2021/08/31";
    static constexpr const char *SupportAddress = "support@halvergate.example";

    ErrorTrap(ErrorReporter &reporter, QString module, QString procedure,
              QString projectWord = QString::fromLatin1(DefaultProjectWord));

    template<class F> void step(int line, F &&f)
    {
        try {
            std::forward<F>(f)();
        } catch (const std::exception &e) {
            fail(line, QString::fromUtf8(e.what()));
        } catch (...) {
            fail(line, QStringLiteral("Unknown error"));
        }
    }

    template<class F> bool test(int line, F &&f)
    {
        try {
            return static_cast<bool>(std::forward<F>(f)());
        } catch (const std::exception &e) {
            fail(line, QString::fromUtf8(e.what()));
        } catch (...) {
            fail(line, QStringLiteral("Unknown error"));
        }
        return true;
    }

    // Reports a failure found without an exception.
    void fail(int line, const QString &description);

    int failures() const { return m_failures; }

    static QString boxText(const QString &description, const QString &projectWord, const QString &module,
                           const QString &procedure, int line);

private:
    ErrorReporter &m_reporter;
    QString m_module;
    QString m_procedure;
    QString m_projectWord;
    int m_failures = 0;
};
