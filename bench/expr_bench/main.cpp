// expr_bench: evaluates a corpus of force and coefficient expressions with the expression
// language and with muparser (the same expressions translated to muparser text, the same
// doubles bound as its variables), checks that every result is bit-identical, then times
// both, changing variables between calls. Prints
//   expr: volantis N ns/eval, muparser M ns/eval, time ratio R
// and the cost of building (tokenizing and binding) an expression. The control channels
// read no interface configuration (an empty program folder of its own): each is the
// transmitter channel of its number, from any current folder.
//   expr_bench [--check]   (--check: the results compared, then a short timing)

#include "bench/bench_support.h"
#include "corpus.h"
#include "muparser_text.h"

#include "expr/globals.h"
#include "expr/math_line.h"
#include "expr/published_values.h"
#include "expr/symbol_table.h"
#include "input/channels.h"
#include "input/control_channels.h"

#include <muParser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The double-precision pi/180 differs from the ninth significant digit on (0.0174532925...),
// enough to fail the bit-for-bit comparison in main.
constexpr double kDegree = 0.01745329238474369;  // pi/180 in single precision

// The factor multiplies the argument in all of these callbacks, even for the inverse functions,
// the logarithms and int: dint(180) truncates 3.14159... to 3.
double DegSin(double a) { return std::sin(a * kDegree); }
double DegCos(double a) { return std::cos(a * kDegree); }
double DegTan(double a) { return std::tan(a * kDegree); }
double DegAsin(double a) { return std::asin(a * kDegree); }
double DegAcos(double a) { return std::acos(a * kDegree); }
double DegAtan(double a) { return std::atan(a * kDegree); }
double DegLn(double a) { return std::log(a * kDegree); }
double DegLog(double a) { return std::log10(a * kDegree); }
double DegInt(double a) {
    const double v = a * kDegree;
    // Written as a negated test so that NaN gives 0 too, as does any magnitude from 2^63 up, where
    // the cast to int64_t would be undefined.
    if (!(std::fabs(v) < 9223372036854775808.0)) return 0.0;
    // Truncates toward zero, then keeps the low 32 bits as a signed number: 4294967301.7 becomes
    // 4294967301 and then 5, and -1.5 becomes -1.
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)))));
}
// An ordinary function, so both branches are computed before the call and one is dropped. In
// if(_SpeedZ=0,0,(_SpeedY/_SpeedZ)*57.29578) the division still takes place when the speed is 0. A
// NaN condition counts as true.
double If(double c, double t, double e) { return c != 0.0 ? t : e; }
double Not(double a) { return a == 0.0 ? 1.0 : 0.0; }
// Plain squares and a root, not std::hypot, which may round the last bit differently.
double Dist(double a, double b) { return std::sqrt(a * a + b * b); }
double Dist3D(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }

// Owns neither pointer. The parsers read through value at every Eval, so the variables must
// outlive them, and a change made by SetState or Perturb is seen without setting the expression
// again.
struct Binding {
    const char* name;
    double* value;
};

// Control channel values as muparser reads them (the channels read single-precision floats).
double channelValues[kStandardChannelCount];

// Reads the names out of ControlChannels, so main calls it after RegisterControlChannels.
std::vector<Binding> Bindings() {
    ModelVariables& m = PublishedModelVariables;
    std::vector<Binding> b = {
        {"_LocationX", &m.LocationX},       {"_LocationY", &m.LocationY},         {"_LocationZ", &m.LocationZ},
        {"_OrientationX", &m.OrientationX}, {"_OrientationY", &m.OrientationY},   {"_OrientationZ", &m.OrientationZ},
        {"_SpeedX", &m.SpeedX},             {"_SpeedY", &m.SpeedY},               {"_SpeedZ", &m.SpeedZ},
        {"_SpeedVectorX", &m.SpeedVectorX}, {"_SpeedVectorY", &m.SpeedVectorY},   {"_SpeedVectorZ", &m.SpeedVectorZ},
        {"_AngularSpeedX", &m.AngularSpeedX}, {"_AngularSpeedY", &m.AngularSpeedY}, {"_AngularSpeedZ", &m.AngularSpeedZ},
        {"_CGX", &m.CGX},                   {"_CGY", &m.CGY},                     {"_CGZ", &m.CGZ},
        {"_TotalWeight", &m.TotalWeight},   {"_UpVecX", &m.UpVecX},               {"_UpVecY", &m.UpVecY},
        {"_UpVecZ", &m.UpVecZ},             {"_Distance", &CameraDistance},       {"_Tick", &FrameDeltaSeconds},
        {"_AngleOfAttack", &AngleOfAttack}, {"_AngleOfOffset", &AngleOfOffset},   {"_VectorX", &WindZonePoint.X},
        {"_VectorY", &WindZonePoint.Y},     {"_VectorZ", &WindZonePoint.Z},
    };
    for (int i = 0; i < kStandardChannelCount; ++i) b.push_back({ControlChannels[i]->Name().c_str(), &channelValues[i]});
    return b;
}

// A flight state; variant picks one of several so that conditions go both ways.
void SetState(int variant) {
    ModelVariables& m = PublishedModelVariables;
    // Variants 0 to 3 give scales of 1, 1.37, 1.74 and 2.11.
    const double s = 1.0 + 0.37 * variant;
    m.LocationX = 12.5 * s; m.LocationY = 0.03 + 1.7 * variant; m.LocationZ = -40.25 * s;
    m.OrientationX = 0.1; m.OrientationY = variant == 2 ? -0.8 : 0.2; m.OrientationZ = 0.97;
    // Variant 3 stands still, which takes the _SpeedZ=0 branch; the others move forward at 18.5,
    // 25.345 and 32.19.
    m.SpeedX = 1.25 * s; m.SpeedY = -0.75 * s; m.SpeedZ = variant == 3 ? 0.0 : 18.5 * s;
    m.SpeedVectorX = 0.06; m.SpeedVectorY = -0.04; m.SpeedVectorZ = 0.997;
    m.AngularSpeedX = 12.0 * s; m.AngularSpeedY = -31.0 * s; m.AngularSpeedZ = 4.5 * s;
    m.CGX = 0.0; m.CGY = 0.02; m.CGZ = 0.14;
    m.TotalWeight = 14.715;
    m.UpVecX = 0.05 * s; m.UpVecY = variant == 2 ? -0.9 : 0.99; m.UpVecZ = 0.02;
    // Distances of 40, 100, 160 and 220 put two variants on each side of the corpus's
    // _Distance>150.
    CameraDistance = 40.0 + 60.0 * variant;
    FrameDeltaSeconds = 0.016;
    AngleOfAttack = -6.0 + 5.5 * variant;
    AngleOfOffset = 3.5 - 2.0 * variant;
    WindZonePoint = {4.0 * s, -2.5, 1.0};
    const float channels[kStandardChannelCount] = {0.75f, 0.4f, 0.62f, 0.55f, 0.0f, 0.3f,
                                                   0.8f,  0.1f, 0.5f,  0.0f,  1.0f, 0.25f};
    for (int i = 0; i < kStandardChannelCount; ++i) {
        // Kept as a float until both copies are written: 0.4f widens to 0.4000000059..., and
        // muparser has to start from that value, not from the double 0.4.
        const float value = variant == 1 ? 1.0f - channels[i] : channels[i];
        TransmitterChannels[i].store(value);
        channelValues[i] = value;
    }
}

// Stricter than ==, since 0.0 and -0.0 count as different, and kinder to NaN, which equals another
// NaN with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The names defined here must match the callback names in the translator's function table; abs,
// sqrt, exp, max and min are left to muparser's built-ins. SetExpr only stores the text: muparser
// parses it at the first Eval, so an unknown name throws there and not here.
std::unique_ptr<mu::Parser> MakeParser(const std::string& text, const std::vector<Binding>& bindings, bool optimize) {
    auto parser = std::make_unique<mu::Parser>();
    parser->EnableOptimizer(optimize);
    for (const Binding& b : bindings) parser->DefineVar(b.name, b.value);
    parser->DefineFun("dsin", DegSin);
    parser->DefineFun("dcos", DegCos);
    parser->DefineFun("dtan", DegTan);
    parser->DefineFun("dasin", DegAsin);
    parser->DefineFun("dacos", DegAcos);
    parser->DefineFun("datan", DegAtan);
    parser->DefineFun("dln", DegLn);
    parser->DefineFun("dlog", DegLog);
    parser->DefineFun("dint", DegInt);
    parser->DefineFun("vif", If);
    parser->DefineFun("vnot", Not);
    parser->DefineFun("dist", Dist);
    parser->DefineFun("dist3d", Dist3D);
    parser->SetExpr(text);
    return parser;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Between calls the angle of attack and the forward speed move, as they do between sub-steps.
inline void Perturb(int i) {
    // The values repeat every 16 calls and depend on i alone, so each engine gets the same inputs.
    // The angle stays within 2 to 3.875 and the speed within 15 to 16.75, so no condition of the
    // corpus on them changes its outcome during the timing.
    AngleOfAttack = 2.0 + 0.125 * (i & 15);
    PublishedModelVariables.SpeedZ = 15.0 + 0.25 * (i & 7);
}

// A volatile store has to be carried out, so the compiler cannot discard the evaluations whose sum
// ends up here.
volatile double sink;

}  // namespace

int main(int argc, char** argv) {
    const bool check = TakeCheckMode(argc, argv);
    const ScratchFolder programFolder;
    SetProgramFolder(programFolder.Path());
    // Symbols and channels are registered before the first MathLine is built, because building one
    // binds its names.
    SystemCalcTable.RegisterSystemObjects();
    RegisterControlChannels();
    const std::vector<Binding> bindings = Bindings();
    const std::vector<const char*>& corpus = BenchmarkCorpus();

    std::vector<std::unique_ptr<MathLine>> lines;
    std::vector<std::unique_ptr<mu::Parser>> parsers, optimizedParsers;
    int differences = 0;
    // An expression holds at most 512 tokens, so the first count always replaces the 1000.
    size_t tokens = 0, fewest = 1000, most = 0;
    for (const char* text : corpus) {
        lines.push_back(std::make_unique<MathLine>(text));
        const auto count = static_cast<size_t>(lines.back()->NodeCount());
        tokens += count;
        fewest = std::min(fewest, count);
        most = std::max(most, count);
        const std::string translated = ToMuparserText(text);
        // An empty translation means a token that the translator does not know. The run stops
        // instead of skipping the text, because lines, parsers and optimizedParsers are indexed by
        // position in the corpus.
        if (translated.empty() || !lines.back()->HasFlatForm()) {
            std::fprintf(stderr, "cannot use: %s\n", text);
            return 1;
        }
        try {
            parsers.push_back(MakeParser(translated, bindings, false));
            optimizedParsers.push_back(MakeParser(translated, bindings, true));
            for (int variant = 0; variant < 4; ++variant) {
                // Set once for all three evaluations, so that they read identical inputs.
                SetState(variant);
                const double ours = lines.back()->Evaluate();
                const double walked = lines.back()->EvaluateByNodes();
                const double theirs = parsers.back()->Eval();
                if (!SameBits(ours, theirs) || !SameBits(ours, walked)) {
                    std::fprintf(stderr, "different: %s\n  muparser: %s\n  volantis %.17g, node walk %.17g, muparser %.17g\n",
                                 text, translated.c_str(), ours, walked, theirs);
                    // Counted per variant and not fatal yet, so one run lists every mismatch; the
                    // check after the loop then exits before anything is timed.
                    ++differences;
                }
            }
        } catch (const mu::Parser::exception_type& e) {
            std::fprintf(stderr, "muparser: %s: %s\n", translated.c_str(), e.GetMsg().c_str());
            return 1;
        }
    }
    if (differences) {
        std::fprintf(stderr, "%d results differ\n", differences);
        return 1;
    }

    // The comparison left variant 3 in place. Perturb moves only two values, so the others keep
    // variant 0 throughout the timing.
    SetState(0);
    const int kCalls = check ? 200 : 20000;
    const int kRounds = check ? 1 : 7;
    // Indexed by engine: 0 is Evaluate, 1 plain muparser, 2 muparser with its optimizer, 3 the
    // node walk.
    double best[4] = {1e30, 1e30, 1e30, 1e30};
    for (int round = 0; round < kRounds; ++round) {
        // The engines take turns within a round, so a slow spell of the machine does not fall on
        // one engine's rounds alone.
        for (int engine = 0; engine < 4; ++engine) {
            double sum = 0.0;
            const auto start = Clock::now();
            for (size_t e = 0; e < corpus.size(); ++e) {
                // The engine is chosen outside the call loops, which keeps the choice out of the
                // cost of each call. The cost of Perturb is in all four figures.
                if (engine == 0) {
                    MathLine& line = *lines[e];
                    for (int i = 0; i < kCalls; ++i) {
                        Perturb(i);
                        sum += line.Evaluate();
                    }
                } else if (engine == 3) {
                    MathLine& line = *lines[e];
                    for (int i = 0; i < kCalls; ++i) {
                        Perturb(i);
                        sum += line.EvaluateByNodes();
                    }
                } else {
                    mu::Parser& parser = engine == 1 ? *parsers[e] : *optimizedParsers[e];
                    for (int i = 0; i < kCalls; ++i) {
                        Perturb(i);
                        sum += parser.Eval();
                    }
                }
            }
            // The shortest round counts, since interruptions only add time.
            best[engine] = std::min(best[engine], Seconds(start));
            sink = sum;
        }
    }
    // With 37 expressions and 20000 calls a round has 740000 evaluations, so a best time of 0.037
    // s prints as 50 ns.
    const double evaluations = static_cast<double>(kCalls) * static_cast<double>(corpus.size());
    const double ours = best[0] * 1e9 / evaluations, theirs = best[1] * 1e9 / evaluations;
    const double optimized = best[2] * 1e9 / evaluations, walked = best[3] * 1e9 / evaluations;
    std::printf("expr: volantis %.1f ns/eval, muparser %.1f ns/eval, time ratio %.2f\n", ours, theirs, ours / theirs);
    // muparser's optimizer regroups constants ((x-0.5)*2*0.8 as x*1.6-0.8), which changes
    // results in the last bits; it is timed for comparison only.
    std::printf("  (muparser with its optimizer: %.1f ns/eval, time ratio %.2f; node walk: %.1f ns/eval)\n", optimized,
                ours / optimized, walked);

    // Building: tokenizing, binding and the flat form, per expression of the corpus.
    const int kBuilds = check ? 2 : 200;
    double buildBest = 1e30;
    for (int round = 0; round < (check ? 1 : 3); ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kBuilds; ++i)
            for (const char* text : corpus) {
                // The line is destroyed at the end of each pass, so the figure includes freeing
                // it.
                MathLine line(text);
                sink = line.NodeCount();
            }
        buildBest = std::min(buildBest, Seconds(start));
    }
    std::printf("  (build, tokenizing and binding with the flat form: %.0f ns/expression; %zu expressions, %.1f tokens on average, %zu to %zu)\n",
                buildBest * 1e9 / (kBuilds * static_cast<double>(corpus.size())), corpus.size(),
                static_cast<double>(tokens) / static_cast<double>(corpus.size()), fewest, most);
    // The timings never affect the exit code; only a mismatch, an unusable text or a muparser
    // exception returns 1.
    return 0;
}
