// The flat form against the node walk on any text: the same bits (any NaN counting as the
// same NaN), the same reads, calls, random draws and spawns in the same order.

#include "fuzz/expression_fuzz_setup.h"

#include "expr/math_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Outcome {
    double values[2];
    std::vector<std::string> events;
    int32_t nextDraw;
};

Outcome Run(uint8_t variant, const std::string& text, bool flat) {
    fuzzsetup::Prepare(variant);
    SeedExpressionRandom(7);
    MathLine line(text, "h");
    Outcome outcome;
    for (double& value : outcome.values) {
        value = flat ? line.Evaluate() : line.EvaluateByNodes();
        PublishedModelVariables.SpeedX += 1.0;  // a published value changes between evaluations
    }
    if (IfBranchSuppressed != 0) std::abort();
    outcome.events = fuzzsetup::EventLog();
    outcome.nextDraw = NextExpressionRandom();
    return outcome;
}

// A NaN's sign and payload are not part of a result: which NaN an invalid operation or an
// operation on two NaNs gives depends on the machine and on the operand order the compiler
// picks for "+" and "*", which differs between the two forms.
bool SameResult(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t variant = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() > 1999) text.resize(1999);

    const Outcome walked = Run(variant, text, false);
    const Outcome flat = Run(variant, text, true);
    if (!SameResult(walked.values[0], flat.values[0]) || !SameResult(walked.values[1], flat.values[1])) {
        std::fprintf(stderr, "values differ: %.17g %.17g / %.17g %.17g\n", walked.values[0], walked.values[1],
                     flat.values[0], flat.values[1]);
        std::abort();
    }
    if (walked.events != flat.events) {
        std::fprintf(stderr, "effects differ\n");
        std::abort();
    }
    if (walked.nextDraw != flat.nextDraw) {
        std::fprintf(stderr, "random draws differ\n");
        std::abort();
    }
    return 0;
}
