/*
 * Each failure counts against the trap and hands the reporter one finished box text; the static
 * boxText builds that text, so it can be made without a trap.
 */
#include "trap/ErrorTrap.h"

ErrorTrap::ErrorTrap(ErrorReporter &reporter, QString module, QString procedure, QString projectWord)
    : m_reporter(reporter)
    , m_module(std::move(module))
    , m_procedure(std::move(procedure))
    , m_projectWord(std::move(projectWord))
{
}

void ErrorTrap::fail(int line, const QString &description)
{
    ++m_failures;
    m_reporter.reportError(boxText(description, m_projectWord, m_module, m_procedure, line));
}

QString ErrorTrap::boxText(const QString &description, const QString &projectWord, const QString &module,
                           const QString &procedure, int line)
{
    // The layout is: the description, CRLF, the project word joined to the build date, then
    // module.procedure and the line. A CR CR pair then sets off the plea, which
    // StandardErrorReporter cuts off at that mark.
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + projectWord + QLatin1String(BuildDate)
        + QLatin1Char('.') + module + QLatin1Char('.') + procedure + QLatin1Char(' ') + QStringLiteral("at line ")
        + QString::number(line) + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ")
        + QLatin1String(SupportAddress);
}
