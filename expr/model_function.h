#pragma once
// A function that a model file defines in a section of its own and that expressions call
// by the section's name with a fixed number of arguments: Lift(_AngleOfAttack).
//
// Keys of the section (plain text read through the INI functions):
//   Type                "Table" (exactly) makes a table, anything else an equation
//   NumberOfParameters  arguments a call reads, default 1; inside the function's own
//                       expressions they are $1, $2, ... (bound to "$1" + name, ...)
//   Value               equation: the function's value, default "0.0"
//   DefaultValue        table: the value outside the table's range, default "0.0"
//   NumberOfPoints      table: number of points, default 0
//   X01, X02, ...       table: rising abscissas, plain numbers
//   Y01, Y02, ...       table: ordinates, expressions evaluated once at loading
//
// A table interpolates linearly between its points, looking up the first argument. Every
// lookup starts at the fixed search start (NumberOfPoints / 2 + 1, at most the last point)
// and walks outwards; an argument outside (X[0], X[N-1]] gives DefaultValue, and so does
// the last X itself when the search starts at the last point (three or four points). A
// table whose X values do not rise falls back to its "Value" expression, with the message
// "Table %s in File %s - Improper X value(s)" once per run (TableMessagePending). A table
// of fewer than three points shows "Table %s in File %s - No. of values < 3" every time
// and keeps the points given; one or two points never read past the last one. A table
// with no points, or called with no parameter, gives DefaultValue.
//
// A count ("NumberOfParameters", "NumberOfPoints") that is negative, not a number or above
// kMaxFunctionCount makes the function invalid: one message naming the function and the
// count, and the function then behaves as a table with no points (its DefaultValue); a
// call still reads one argument. All messages are titled "Model Function Definition Error".
//
// Evaluating a call stores each argument at once in its parameter variable, so an inner
// call of the same function overwrites the outer call's earlier arguments.
//
// The function keeps its parameter variables and expressions. The parameter variables are
// registered in the symbol table by the constructor with the owner given (model_function_
// list.h registers the function itself afterwards, with the same owner). Main thread only.

#include "expr/math_line.h"
#include "expr/node.h"
#include "expr/symbol_table.h"
#include "expr/user_variable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest count a function section may give.
constexpr int32_t kMaxFunctionCount = 10000;

// 1 until the first "Improper X value(s)" message of the run has been shown.
extern uint8_t TableMessagePending;

class Function final : public ObjCalcCallNode {
public:
    // Reads the section of that name from the data file and registers the parameter
    // variables with the owner.
    Function(std::string name, const std::string& dataFilePath, const NodeOwner& owner);
    Function(const Function&) = delete;

    int32_t ArgumentCount() const override { return argumentCount_; }
    void TakeArgument(int32_t index, double value) override;
    double Result() override;

    // The table lookup of x (DefaultValue when the table has no points).
    double Lookup(double x);

    bool IsTable() const { return table_; }
    // False when a count of the section was refused.
    bool IsValid() const { return valid_; }
    // Points in use: 0 for an equation and a table that fell back.
    int32_t NumberOfPoints() const { return numberOfPoints_; }
    int32_t SearchStart() const { return searchStart_; }
    int32_t NumberOfParameters() const { return static_cast<int32_t>(parameters_.size()); }
    // The points read (a table that fell back keeps those read up to the failing one).
    const std::vector<double>& X() const { return x_; }
    const std::vector<double>& Y() const { return y_; }
    // Parameter n (counting from 1); null outside 1..NumberOfParameters().
    ObjCalcUserVar* Parameter(int32_t n) const;

private:
    void ReadTable(const std::string& dataFilePath);
    void MakeInvalid(const std::string& dataFilePath, const std::string& what, const std::string& countText);
    std::unique_ptr<MathLine> ReadExpression(const std::string& dataFilePath, const char* key);
    double DefaultResult();

    bool table_ = false;
    bool valid_ = true;
    int32_t numberOfPoints_ = 0;
    int32_t searchStart_ = 0;
    int32_t argumentCount_ = 1;
    std::unique_ptr<MathLine> defaultValue_;
    std::unique_ptr<MathLine> value_;
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<std::shared_ptr<ObjCalcUserVar>> parameters_;
};
