#pragma once

#include <QString>
#include <cstdint>

// How stored and typed texts become numbers.
namespace NumberConversion {

// The whole text (blanks around it allowed) must be a decimal number.
// Throws TrapError "Type mismatch" otherwise.
double strictNumber(const QString &text);

// The leading decimal number of the text, blanks ignored; 0 when the text
// does not begin with one. Never throws.
double lenientNumber(const QString &text);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

// Strict conversion rounded half to even into a 16-bit signed whole number.
// Throws "Type mismatch" or "Overflow".
std::int16_t toInt16(const QString &text);

// Rounded half to even into a 32-bit signed whole number. Throws "Overflow".
std::int32_t toInt32(double value);

}
