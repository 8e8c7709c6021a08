/*
 * Prints the value of an expression through a printf-style format read from a data file.
 * AppendText evaluates the expression and hands the number to FormatScreenValue, which asks
 * IsSingleFloatFormat before the C library sees the format. A refused format becomes plain text
 * instead of an error.
 */
#include "model/screen_display.h"

#include "model/component_keys.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace {

constexpr size_t kMaxNumberDigits = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips up to kMaxNumberDigits digits at position; false when more follow.
bool SkipNumber(std::string_view text, size_t& position) {
    size_t digits = 0;
    while (position < text.size() && IsDigit(text[position])) {
        ++position;
        // The fourth digit fails: "%123f" passes, "%1234f" does not.
        if (++digits > kMaxNumberDigits) return false;
    }
    return true;
}

// The C locale, for numbers that never depend on the process locale.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

bool IsSingleFloatFormat(std::string_view format) {
    int conversions = 0;
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '\0') return false;  // the C library would stop there
        if (format[i] != '%') {
            ++i;
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            ++i;
            continue;
        }
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
        if (!SkipNumber(format, i)) return false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!SkipNumber(format, i)) return false;
        }
        if (i < format.size() && format[i] == 'l') ++i;
        // A lone '%' at the end, '%d' and '%*f' all end here; the '*' would read an argument that
        // is never passed.
        if (i >= format.size() || std::string_view("fFeEgG").find(format[i]) == std::string_view::npos)
            return false;
        ++i;
        if (++conversions > 1) return false;
    }
    // No conversion at all is refused too, so "100%%" is shown with both percent signs.
    return conversions == 1;
}

std::string FormatScreenValue(std::string_view format, double value) {
    if (!IsSingleFloatFormat(format)) return std::string(format.substr(0, kScreenDisplayItemLimit));
    // The view may lack a terminating null, which snprintf needs.
    const std::string formatText(format);
    char buffer[kScreenDisplayItemLimit + 1] = {};
    // uselocale switches the calling thread only; if the C locale could not be made, the current
    // one stays in use.
    const locale_t previous = CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr);
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    const int written = std::snprintf(buffer, sizeof buffer, formatText.c_str(), value);
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (previous) uselocale(previous);
    // A count above the buffer size is no failure: "%200f" reports at least 200 and the buffer
    // keeps 127 characters.
    if (written < 0) return {};
    return std::string(buffer);
}

BaseScreenDisplay::BaseScreenDisplay(const std::string& sectionName, const std::string& dataFilePath)
    : BaseComponent(dataFilePath, sectionName) {
    format_ = ReadComponentText(*this, "Format", "0.0");
    valueText_ = ReadComponentText(*this, "Value", "0.0");
    value_ = std::make_unique<MathLine>(valueText_);
}

bool BaseScreenDisplay::AppendText(std::string& text) {
    text += FormatScreenValue(format_, value_->Evaluate());
    // Text of 500 characters plus an item of 127 makes 627, so the last 116 go.
    if (text.size() > kScreenDisplayTextLimit) text.resize(kScreenDisplayTextLimit);
    return true;
}
