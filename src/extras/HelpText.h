/*
 * Supplies the help message that points users to the program's contact page.
 */
#pragma once

#include <QString>

namespace HelpText {

inline constexpr const char *ContactPage = "https://halvergate.example/contact";

inline QString message()
{
    return QStringLiteral("Questions? Please contact Team Halvergate at ") + QLatin1String(ContactPage);
}

}
