// A model or scene file's user variables, functions and quick parameters loaded from
// arbitrary INI text, evaluated on an instance for a few frames, called, sorted and written
// back into the file.

#include "expr/current_instance.h"
#include "expr/globals.h"
#include "expr/math_line.h"
#include "expr/model_function_list.h"
#include "expr/quick_parameters.h"
#include "expr/symbol_table.h"
#include "expr/user_variable_list.h"
#include "fuzz/fuzz_folder.h"
#include "platform/system/ini.h"
#include "platform/system/messages.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Reads variables, functions and quick parameters from one file, checks their limits and ordering,
// and evaluates expressions that use their names. Two instances keep separate user values, and the
// global instance pointer selects the one that expressions work on. The objects live in an inner
// block, while one expression naming them is kept beyond it and evaluated once they are gone. The
// symbol table is cleared only after that expression has been destroyed.
class Instance final : public ExpressionInstance {
public:
    double* UserValues() override { return values; }
    InstancePlacement Placement() const override { return {}; }
    double values[kUserValueSlotCount] = {};
};

void CheckFunction(Function& function) {
    const int32_t n = function.NumberOfPoints();
    if (n < 0 || n > kMaxFunctionCount) std::abort();
    if (n > 0) {
        if (function.SearchStart() < 0 || function.SearchStart() >= n) std::abort();
        if (function.X().size() < static_cast<size_t>(n) || function.Y().size() < static_cast<size_t>(n)) std::abort();
        // X must rise strictly. Writing it as a negated "greater" also rejects NaN, which makes
        // every comparison false: 1, 2, 2 fails at the last pair, and so does 1, NaN.
        for (int32_t i = 1; i < n; ++i)
            if (!(function.X()[static_cast<size_t>(i)] > function.X()[static_cast<size_t>(i - 1)])) std::abort();
    }
    // A function that is not valid must report zero points, so callers cannot walk a half-read
    // table.
    if (!function.IsValid() && n != 0) std::abort();

    const double inf = std::numeric_limits<double>::infinity();
    // The results are not compared with anything; the probes push infinities, NaN and huge values
    // through the lookup and the call path.
    const double probes[] = {-inf, -1e300, -1.0, 0.0, 0.5, 1.0, 2.5, 10.0, 1e300, inf, std::nan("")};
    for (double x : probes) {
        function.Lookup(x);
        for (int32_t i = 0; i < function.ArgumentCount() && i < 4; ++i) function.TakeArgument(i, x);
        function.Result();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CountingMessageSink sink;
    SetMessageSink(&sink);
    SystemCalcTable.RegisterSystemObjects();
    TableMessagePending = 1;
    QuickParametersChanged = 0;
    FrameDeltaSeconds = 0.0125;
    CurrentModelInstance = nullptr;
    // Each run reuses the same file name, so text cached from the previous input has to be dropped
    // before reading.
    FlushProfileCache();

    const std::string path = WriteFuzzFile("fuzz.3dm", std::string_view(reinterpret_cast<const char*>(data), size));
    Instance first, second;
    std::unique_ptr<MathLine> survivor;  // an expression that outlives the objects
    {
        QParmObject quick(path, "Main");
        quick.LoadQuickParameters();
        UserVariableList variables;
        ModelFunctionList functions;
        ReadUserVariablesAndFunctions(path, variables, functions);
        if (variables.Count() > UserVariableList::kMaxVariables) std::abort();

        variables.SetInitialValues(first);
        variables.SetInitialValues(second);
        for (int frame = 0; frame < 3; ++frame) variables.Update(first);
        variables.Update(second);
        variables.SetInitialValues(first);  // a reset

        for (const auto& function : functions.Functions()) CheckFunction(*function);

        // Set before the expressions below, since user values belong to an instance.
        CurrentModelInstance = &first;
        for (const auto& variable : variables.Variables()) MathLine(variable->Name() + "*2").Evaluate();
        for (const auto& function : functions.Functions()) MathLine(function->Name() + "(0.5, 1, 2)").Evaluate();
        for (const auto& item : quick.QuickParameters()) {
            MathLine(item->Name() + "+1").Evaluate();
            item->currentValue += 1.0;
        }
        quick.SortQuickParameters();
        const auto& items = quick.QuickParameters();
        // Only a later item that sorts before its neighbour fails; equal neighbours are accepted.
        for (size_t i = 1; i < items.size(); ++i)
            if (*items[i] < *items[i - 1]) std::abort();

        // Starting from "0" keeps the expression well formed when some or all lists are empty: a
        // variable a and a function f give "0+a+f(1)".
        std::string names = "0";
        if (variables.Count() > 0) names += "+" + variables.Variables()[0]->Name();
        if (functions.Count() > 0) names += "+" + functions.Functions()[0]->Name() + "(1)";
        if (!items.empty()) names += "+" + items[0]->Name();
        survivor = std::make_unique<MathLine>(names);
        // Raised as the last step of the block, so the flag is still set while the quick
        // parameters are destroyed; it is lowered again afterwards.
        QuickParametersChanged = 1;
    }
    // Switches to the other instance, so the surviving expression runs without its named objects
    // and on values it was not built with.
    CurrentModelInstance = &second;
    survivor->Evaluate();
    survivor.reset();
    QuickParametersChanged = 0;
    SystemCalcTable.Clear();
    CurrentModelInstance = nullptr;
    return 0;
}
