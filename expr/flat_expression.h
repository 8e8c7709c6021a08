#pragma once
// The flat form of an expression: its node walk done once, when the expression is built,
// and recorded as a straight list of instructions over a small array of values.
//
// Every node's consumption is fixed by its kind (node.h) and never depends on a value, so
// walking the list once with symbolic values yields the exact sequence of arithmetic the
// node walk performs. The flat form runs that sequence: the same operations on the same
// operands in the same order, so results are bit for bit those of the node walk. Every node
// whose value can change is still read live and in walk order: published values are read
// from their variables, value nodes (user variables, quick parameters, control channels)
// and function nodes are called, "rnd" draws and "spawn" spawns at each run, and "if"
// keeps its branch suppression up to date around every node that can see it. A published
// value that a later live call could change before its use is copied where the walk reads
// it. Only arithmetic on numeric constants is done in advance (the same functions, so the
// same bits).
//
// An expression holding a node of kind Generic has no flat form and is walked node by node.
// Run is not re-entrant: MathLine walks node by node when an evaluation re-enters it.

#include "expr/node.h"

#include <cstdint>
#include <vector>

class FlatExpression {
public:
    FlatExpression() = default;
    FlatExpression(const FlatExpression&) = delete;
    FlatExpression& operator=(const FlatExpression&) = delete;
    FlatExpression(FlatExpression&&) = default;
    FlatExpression& operator=(FlatExpression&&) = default;

    // Builds the flat form of the node list; false, and no flat form, when the list holds a
    // node whose consumption is not known.
    bool Build(const NodeList& list);
    bool Ready() const { return !code_.empty(); }

    double Run() { return code_.front().run(code_.data(), 0.0); }

    size_t InstructionCount() const { return code_.empty() ? 0 : code_.size() - 1; }

    enum class Op : uint8_t {
        Plus, Minus, Multiply, Divide, Power, Equal, NotEqual, Greater, Less, Not,
        Abs, Acos, Asin, Atan, Cos, Exp, Int, Ln, Log, Sin, Sqrt, Tan,
        Dist, Dist3D, Max, Min, Select,
        Copy, Live, TakeArgument, CallResult, Rnd, Spawn,
        IfSave, IfThen, IfElse, IfRestore,
        End,  // returns the result (a); the last instruction of every flat form
    };

    // Each instruction runs through a function of its own, chosen when the flat form is
    // built for its operation and for which operand, if any, is the value the instruction
    // before it wrote. The function ends by calling the next instruction's function with the
    // value it wrote (or, writing none, the one it was given) as last: a tail call, so the
    // list runs as a chain of jumps and that value stays in a register. A value that a later
    // step reads from memory is also written to its slot. (An unoptimised build keeps the
    // tail calls as calls: one stack frame per instruction, a few thousand at most.)
    struct Instruction;
    using Handler = double (*)(const Instruction* in, double last);

    struct Instruction {
        Handler run = nullptr;
        const double* a = nullptr;
        const double* b = nullptr;
        const double* c = nullptr;
        double* out = nullptr;
        ObjCalc* node = nullptr;
        int32_t argument = 0;  // TakeArgument: the argument's index
    };

private:
    // The function of op; fromLast (1..3) names the operand a, b or c that is the value the
    // instruction before wrote, 0 none. Only arithmetic (the operations up to Select), Copy
    // and End take an operand that way; the others read every operand from memory. Without
    // keep, arithmetic and Copy hand their value on only and do not write their slot.
    static Handler HandlerFor(Op op, int fromLast, bool keep = true);
    static bool TakesLast(Op op) { return op <= Op::Select || op == Op::Copy || op == Op::End; }
    // Two arithmetic steps in one instruction: "+", "-", "*" or "/" of operands a and b
    // (fromLast as above), whose value the second such step combines with its other operand,
    // read from memory through c (left or right of it as in the second step).
    static bool Fusable(Op op);
    static Handler FusedHandlerFor(Op first, int fromLast, Op second, bool firstOnLeft, bool keep);

    std::vector<Instruction> code_;
    std::vector<double> values_;  // numeric constants and intermediate results
};
