#pragma once
// An on-screen read-out of a model: the value of an expression printed with a printf-style
// format. The read-outs of the flown model are joined, without separators, into the text
// drawn at the top left of the main view.
//
// A format from a file is never handed to the C library as it stands. It is used only
// when it holds exactly one floating conversion (f F e E g G, with flags "-+ #0", a width
// and a precision of at most three digits each, and an optional "l") besides any number of
// "%%"; any other format is printed literally, as its text. One read-out gives at most 127
// characters, and the joined text is cut at 511.

#include "expr/component.h"
#include "expr/math_line.h"

#include <memory>
#include <string>
#include <string_view>

constexpr size_t kScreenDisplayItemLimit = 127;
constexpr size_t kScreenDisplayTextLimit = 511;

// Whether format is one that FormatScreenValue passes to the C library.
bool IsSingleFloatFormat(std::string_view format);

// The value printed with the format in the C locale, or the format text itself when it is
// not a single-float format; at most kScreenDisplayItemLimit characters.
std::string FormatScreenValue(std::string_view format, double value);

class BaseScreenDisplay : public BaseComponent {
public:
    // Reads "Format" (default "0.0") and then "Value" (default "0.0"), and builds the value
    // expression.
    BaseScreenDisplay(const std::string& sectionName, const std::string& dataFilePath);

    // Evaluates the value, formats it and appends it to text, which is then cut at
    // kScreenDisplayTextLimit characters. Always true.
    bool AppendText(std::string& text);

    const std::string& Format() const { return format_; }
    const std::string& ValueText() const { return valueText_; }

private:
    std::string format_;
    std::string valueText_;
    std::unique_ptr<MathLine> value_;
};
