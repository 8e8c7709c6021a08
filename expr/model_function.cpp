/*
 * Evaluates a function defined in a data file, either as an expression or as a table interpolated
 * between points. The constructor registers the parameters first and then builds the expressions,
 * because MathLine binds "$1" to its variable as soon as it is built. At run time TakeArgument
 * stores the call's arguments in those variables, and Result uses the table, the value expression
 * or the default, in that order of preference. A numberOfPoints_ above zero is what selects the
 * table.
 */
#include "expr/model_function.h"

#include "expr/source_context.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"
#include "platform/system/text.h"

#include <algorithm>

// While this is 1 the next bad X value shows a message; that clears it, so later bad values, in
// other tables too, stay silent until it is set again.
uint8_t TableMessagePending = 1;

namespace {

constexpr const char* kMessageTitle = "Model Function Definition Error";

// Below every X a table may start with: -1e38 as a single-precision number.
constexpr double kBelowFirstX = -9.999999680285692e37;

// "X01", "Y12", "X100": the key of point number n (counting from 1).
std::string PointKey(char axis, int32_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return std::string(1, axis) + digits;
}

// A count as atoi reads it; false when the text holds no number or the count is negative
// or above kMaxFunctionCount.
bool ParseCount(const std::string& text, int32_t& count) {
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    // The digit is checked by hand because ParseInt alone could not tell "abc" from "0". Only the
    // start counts, so the default text "0.0" passes as 0.
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') return false;
    count = ParseInt(text);
    return count >= 0 && count <= kMaxFunctionCount;
}

}  // namespace

Function::Function(std::string name, const std::string& dataFilePath, const NodeOwner& owner)
    : ObjCalcCallNode(std::move(name)) {
    table_ = ReadProfileString(dataFilePath, Name(), "Type", "Equation") == "Table";

    const std::string parameterText = ReadProfileString(dataFilePath, Name(), "NumberOfParameters", "1");
    int32_t parameterCount = 0;
    if (!ParseCount(parameterText, parameterCount)) {
        MakeInvalid(dataFilePath, "Function " + Name() + " in File " + dataFilePath + " - Improper No. of parameters: ",
                    parameterText);
        return;
    }
    argumentCount_ = parameterCount;
    parameters_.reserve(static_cast<size_t>(parameterCount));
    bool registering = true;
    for (int32_t n = 1; n <= parameterCount; ++n) {
        auto parameter = std::make_shared<ObjCalcUserVar>("$" + std::to_string(n) + Name());
        // A full table refuses every further name: one message is enough.
        if (registering) registering = SystemCalcTable.Register(parameter, owner);
        // A parameter the symbol table refused is still kept, so argument indexes go on matching
        // parameters_.
        parameters_.push_back(std::move(parameter));
    }

    if (!table_) {
        value_ = ReadExpression(dataFilePath, "Value");
        return;
    }
    ReadTable(dataFilePath);
}

// With no points and no value_, Result falls to the default expression, which is read here unless
// ReadTable has already done so.
void Function::MakeInvalid(const std::string& dataFilePath, const std::string& message, const std::string& countText) {
    valid_ = false;
    numberOfPoints_ = 0;
    searchStart_ = 0;
    ShowMessageBox(message + countText, kMessageTitle);
    if (!defaultValue_) defaultValue_ = ReadExpression(dataFilePath, "DefaultValue");
}

std::unique_ptr<MathLine> Function::ReadExpression(const std::string& dataFilePath, const char* key) {
    // The frame must live while MathLine binds its tokens, so that messages raised then can name
    // the file, function and key.
    const SourceContext source(dataFilePath, Name(), key);
    return std::make_unique<MathLine>(ReadProfileString(dataFilePath, Name(), key, "0.0"), Name());
}

void Function::ReadTable(const std::string& dataFilePath) {
    defaultValue_ = ReadExpression(dataFilePath, "DefaultValue");

    const std::string pointText = ReadProfileString(dataFilePath, Name(), "NumberOfPoints", "0.0");
    int32_t pointCount = 0;
    if (!ParseCount(pointText, pointCount)) {
        MakeInvalid(dataFilePath, "Table " + Name() + " in File " + dataFilePath + " - Improper No. of values: ",
                    pointText);
        return;
    }
    numberOfPoints_ = pointCount;
    if (numberOfPoints_ < 3)
        ShowMessageBox("Table " + Name() + " in File " + dataFilePath + " - No. of values < 3", kMessageTitle);

    x_.reserve(static_cast<size_t>(numberOfPoints_));
    y_.reserve(static_cast<size_t>(numberOfPoints_));
    double previous = kBelowFirstX;
    // The count is read at every pass: a falling X value ends the loop after its pass.
    for (int32_t j = 0; j < numberOfPoints_; ++j) {
        const double x = ParseDouble(ReadProfileString(dataFilePath, Name(), PointKey('X', j + 1), "0.0"));
        x_.push_back(x);
        // Written as a negation so that NaN fails too, as does an X equal to the one before. The
        // function then uses its "Value" expression instead of the table.
        if (!(x > previous)) {
            if (TableMessagePending == 1) {
                ShowMessageBox("Table " + Name() + " in File " + dataFilePath + " - Improper X value(s)", kMessageTitle);
                TableMessagePending = 0;
            }
            value_ = ReadExpression(dataFilePath, "Value");
            numberOfPoints_ = 0;
        }
        previous = x;
        MathLine y(ReadProfileString(dataFilePath, Name(), PointKey('Y', j + 1), "0.0"), Name());
        // Y may be an expression, but it is evaluated once here, so later changes of its variables
        // do not reach the table.
        y_.push_back(y.Evaluate());
    }

    // Tables of one or two points start at their last point instead of past it.
    searchStart_ = numberOfPoints_ > 0 ? std::min(numberOfPoints_ / 2 + 1, numberOfPoints_ - 1) : 0;
}

ObjCalcUserVar* Function::Parameter(int32_t n) const {
    if (n < 1 || n > NumberOfParameters()) return nullptr;
    return parameters_[static_cast<size_t>(n - 1)].get();
}

void Function::TakeArgument(int32_t index, double value) {
    if (index >= 0 && index < NumberOfParameters()) parameters_[static_cast<size_t>(index)]->value = value;
}

double Function::DefaultResult() { return defaultValue_ ? defaultValue_->Evaluate() : 0.0; }

double Function::Result() {
    if (numberOfPoints_ > 0) return parameters_.empty() ? DefaultResult() : Lookup(parameters_.front()->value);
    if (value_) return value_->Evaluate();
    return DefaultResult();
}

double Function::Lookup(double x) {
    const int32_t n = std::min(numberOfPoints_, static_cast<int32_t>(std::min(x_.size(), y_.size())));
    if (n <= 0) return DefaultResult();
    // With 5 points searchStart_ is min(5 / 2 + 1, 4) = 3, so the scan starts at the fourth point
    // and goes towards x.
    const int32_t c = std::clamp(searchStart_, 0, n - 1);
    const double* xs = x_.data();
    const double* ys = y_.data();

    int32_t k = -1;  // the segment from point k to point k + 1
    if (x >= xs[c]) {
        for (int32_t i = c + 1; i < n; ++i)
            if (x <= xs[i]) {
                k = i - 1;
                break;
            }
    } else {
        for (int32_t i = c - 1; i >= 0; --i)
            if (x > xs[i]) {
                k = i;
                break;
            }
    }
    // An x at or below the first point or beyond the last lies in no segment; nothing is
    // extrapolated.
    if (k < 0) return DefaultResult();
    // ReadTable keeps a table only when its X values rise, so the divisor is not zero. Between
    // (10, 100) and (20, 300), x = 12 gives slope 20 and 20 * 12 + (100 - 200) = 140.
    const double slope = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
    return slope * x + (ys[k] - slope * xs[k]);
}
