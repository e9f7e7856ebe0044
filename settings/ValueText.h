#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace ramelo {

// The text forms of the settings file's values. Every parser takes the value as it stands in the
// file after blanks and quotes are gone, and answers "no value" for anything that does not fit.

// The blanks around a value and a name: space, tab, vertical tab, form feed and CR, and no other
// white space (an ideographic space, U+3000, is part of the value).
bool isIniBlank(QChar c);
QStringView trimIniBlanks(QStringView text);
// A value as it is read: without the blanks around it and then without one pair of matching
// double or single quotation marks. The same rule holds wherever a value comes from.
QStringView iniValueAsRead(QStringView text);

// An Integer: optional "+" or "-", then decimal digits within -2147483648 .. 2147483647, or
// hexadecimal after "$", "x", "X", "0x" or "0X" with at most eight significant digits, taken as
// a 32-bit pattern ("$FFFFFFFF" is -1).
std::optional<int32_t> parseIniInteger(QStringView text);
// Plain decimal, "-" for negatives.
QString formatIniInteger(int32_t value);

// A Real: optional sign, digits with at most one decimal separator, optional exponent (E or e,
// optional sign, digits). The separator may be a point or a comma, whichever the value has (the
// file may come from a machine of another language), or `decimalSeparator`, the user's.
// A number beyond the range of a double is no value.
std::optional<double> parseIniReal(QStringView text, QStringView decimalSeparator);
// 15 significant digits, no trailing zeros, no separator when the value is whole; very large or
// very small values in the form 1.5E20 / 1E-7.
QString formatIniReal(double value, QStringView decimalSeparator);

// The seed a favourite slot keeps: decimal digits only, 0 .. 18446744073709551615.
std::optional<uint64_t> parseIniSeed(QStringView text);

// A colour text: one of the 52 colour names (ASCII letter case ignored), else an Integer.
// The result is the colour's 32-bit pattern as a signed number.
std::optional<int32_t> StringToColor(QStringView text);

// ASCII-only case-insensitive equality, the way section and key names are matched.
bool asciiEqualsIgnoreCase(QStringView a, QStringView b);

}  // namespace ramelo
