// Builds and evaluates any text as an expression: no crash, no hang, a double every time,
// and the same result and effects when the same text is built and evaluated again.

#include "fuzz/expression_fuzz_setup.h"

#include "expr/math_line.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Outcome {
    double value;
    std::vector<std::string> events;
    size_t messages;
};

Outcome Run(uint8_t variant, const std::string& text, bool twice) {
    fuzzsetup::Prepare(variant);
    fuzzsetup::messages.count = 0;
    SeedExpressionRandom(99);
    MathLine line(text, "h");
    const size_t messages = fuzzsetup::messages.count;
    double value = line.Evaluate();
    if (twice) value = line.Evaluate();
    if (IfBranchSuppressed != 0) std::abort();
    return {value, fuzzsetup::EventLog(), messages};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t variant = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() > 1999) text.resize(1999);

    const Outcome first = Run(variant, text, true);
    const Outcome again = Run(variant, text, true);
    if (std::memcmp(&first.value, &again.value, sizeof(double)) != 0) std::abort();
    if (first.events != again.events || first.messages != again.messages) std::abort();
    return 0;
}
