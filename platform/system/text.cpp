/*
 * Parses and formats numbers and handles plain text the same way whatever locale the process has
 * set. The parsers copy their view to get a terminated string, so parsing also stops at an
 * embedded NUL. Case and blanks are judged by ASCII values alone, and bytes from 0x80 up are left
 * as they are.
 */
#include "platform/system/text.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

double ParseDouble(std::string_view text) {
    // strtod_l needs a terminated string; data-file values are at most a few kB.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

int32_t ParseInt(std::string_view text) {
    std::string copy(text);
    errno = 0;
    long long value = strtoll(copy.c_str(), nullptr, 10);
    // strtoll itself stops at the 64-bit limits, so even a longer number is clamped here:
    // 99999999999 gives 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string FormatFixed(double value, int precision) {
    char buffer[400];  // %f of DBL_MAX is 316 characters with 6 decimals
    if (precision < 0) precision = 0;
    // The longest text is a sign, 309 digits, a point and 40 decimals, 351 characters, which fits
    // the buffer.
    if (precision > 40) precision = 40;
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            // Steps over the "\n" of a pair so that it does not count as an empty line: "a\r\n\rb"
            // gives "a", "" and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}
