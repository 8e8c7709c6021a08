#pragma once
// Text helpers shared by every reader of data files: C-locale numbers, case-insensitive
// comparison and line splitting. Numbers in files never depend on the process locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// As the C library's atof in the "C" locale: leading blanks, the longest number prefix
// (decimal, exponent, hex, inf, nan); 0.0 when there is none. Overflow gives +-inf.
double ParseDouble(std::string_view text);

// As atoi, but saturating at the 32-bit limits: leading blanks, a sign, decimal digits.
int32_t ParseInt(std::string_view text);

// printf("%.*f") in the C locale.
std::string FormatFixed(double value, int precision = 6);

// ASCII case-insensitive equality and lower-casing (names in INI files and paths).
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);

// Removes blanks and tabs (and CR/LF) from both ends.
std::string_view TrimBlanks(std::string_view text);

// Splits text into lines. "\n", "\r\n" and a lone "\r" end a line; the line ends are
// not part of the lines. A last line without a line end is kept.
std::vector<std::string> SplitLines(std::string_view text);
