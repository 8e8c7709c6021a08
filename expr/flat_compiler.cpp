// Building the flat form: the node walk of MathLine done once with symbolic values.

#include "expr/builtins.h"
#include "expr/flat_expression.h"
#include "expr/node_math.h"
#include "expr/operators.h"
#include "expr/spawn.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <unordered_map>

namespace {

using Op = FlatExpression::Op;

// Where an operand comes from while the flat form is built: a slot of the value array or a
// published variable.
struct Source {
    // A set global takes precedence over slot. With neither set the operand is absent, and Build
    // turns it into a null pointer.
    int32_t slot = -1;
    const double* global = nullptr;
};

// One future instruction, still naming slots by index. Addresses can't be used yet, because the
// value array grows during the walk and may move.
struct Step {
    Op op = Op::Copy;
    int32_t argument = 0;
    Source a, b, c;
    // Stays -1 for steps that produce no value, such as TakeArgument or IfThen. Build relies on
    // this to know which value the register holds.
    int32_t out = -1;
    ObjCalc* node = nullptr;
};

Step MakeStep(Op op) {
    Step step;
    step.op = op;
    return step;
}

// A value during the symbolic walk.
struct Symbol {
    // A Constant has no slot until some step needs it as an operand, a Slot is written by an
    // earlier step, and a Global is read straight from the variable by whichever step uses it.
    enum class Kind : uint8_t { Constant, Slot, Global } kind = Kind::Constant;
    double constant = 0.0;
    int32_t slot = -1;
    const double* global = nullptr;
    uint32_t epoch = 0;     // live steps emitted before the published variable was read
    int32_t nodeIndex = -1; // the published value's node
};

Symbol ConstantSymbol(double value) {
    Symbol s;
    s.constant = value;
    return s;
}

// The node's kind when its class really is the one of that kind; Generic otherwise.
NodeKind VerifiedKind(ObjCalc* node) {
    // A class derived from, say, ObjCalcPlus could inherit its Kind() and still compute something
    // else, so operators and functions must match the exact type. The three dynamic_cast kinds
    // admit derived classes, since the flat form only uses the interface of those bases. The check
    // is what makes the later static_casts valid. The node must not be null.
    const NodeKind kind = node->Kind();
    const std::type_info& type = typeid(*node);
    bool ok = false;
    switch (kind) {
    case NodeKind::Generic: return NodeKind::Generic;
    case NodeKind::Constant: ok = type == typeid(ObjCalcConst); break;
    case NodeKind::Published: ok = dynamic_cast<ObjCalcPublishedValue*>(node) != nullptr; break;
    case NodeKind::LiveValue: ok = dynamic_cast<ObjCalcValueNode*>(node) != nullptr; break;
    case NodeKind::Call: ok = dynamic_cast<ObjCalcCallNode*>(node) != nullptr; break;
    case NodeKind::Plus: ok = type == typeid(ObjCalcPlus); break;
    case NodeKind::Minus: ok = type == typeid(ObjCalcMinus); break;
    case NodeKind::Multiply: ok = type == typeid(ObjCalcMult); break;
    case NodeKind::Divide: ok = type == typeid(ObjCalcDivide); break;
    case NodeKind::Power: ok = type == typeid(ObjCalcOpPower); break;
    case NodeKind::Equal: ok = type == typeid(ObjCalcOpEQ); break;
    case NodeKind::NotEqual: ok = type == typeid(ObjCalcOpNE); break;
    case NodeKind::Greater: ok = type == typeid(ObjCalcOpGT); break;
    case NodeKind::Less: ok = type == typeid(ObjCalcOpLT); break;
    case NodeKind::Not: ok = type == typeid(ObjCalcOpNOT); break;
    case NodeKind::OpenBracket: ok = type == typeid(ObjCalcParOpen); break;
    case NodeKind::CloseBracket: ok = type == typeid(ObjCalcParClose); break;
    case NodeKind::Comma: ok = type == typeid(ObjCalcComma); break;
    case NodeKind::Abs: ok = type == typeid(ObjCalcBFuncAbs); break;
    case NodeKind::Acos: ok = type == typeid(ObjCalcBFuncAcos); break;
    case NodeKind::Asin: ok = type == typeid(ObjCalcBFuncAsin); break;
    case NodeKind::Atan: ok = type == typeid(ObjCalcBFuncAtan); break;
    case NodeKind::Cos: ok = type == typeid(ObjCalcBFuncCos); break;
    case NodeKind::Dist: ok = type == typeid(ObjCalcBFuncDist); break;
    case NodeKind::Dist3D: ok = type == typeid(ObjCalcBFuncDist3D); break;
    case NodeKind::Exp: ok = type == typeid(ObjCalcBFuncExp); break;
    case NodeKind::If: ok = type == typeid(ObjCalcBFuncIf); break;
    case NodeKind::Int: ok = type == typeid(ObjCalcBFuncInt); break;
    case NodeKind::Ln: ok = type == typeid(ObjCalcBFuncLn); break;
    case NodeKind::Log: ok = type == typeid(ObjCalcBFuncLog); break;
    case NodeKind::Max: ok = type == typeid(ObjCalcBFuncMax); break;
    case NodeKind::Min: ok = type == typeid(ObjCalcBFuncMin); break;
    case NodeKind::Rnd: ok = type == typeid(ObjCalcBFuncRnd); break;
    case NodeKind::Sin: ok = type == typeid(ObjCalcBFuncSin); break;
    case NodeKind::Spawn: ok = type == typeid(ObjCalcBFuncSpawn); break;
    case NodeKind::Sqrt: ok = type == typeid(ObjCalcBFuncSqrt); break;
    case NodeKind::Tan: ok = type == typeid(ObjCalcBFuncTan); break;
    }
    // A kind that the switch doesn't list also ends here as Generic, so a new node kind makes
    // Build refuse the list until it gets a case.
    return ok ? kind : NodeKind::Generic;
}

// Calls the same functions that HandlerFor binds to these ops, so a folded constant equals what
// the step would have computed. Only ops passed to Emit arrive here; steps with effects are never
// folded.
double Fold(Op op, double a, double b, double c) {
    switch (op) {
    case Op::Plus: return OpPlus(a, b);
    case Op::Minus: return OpMinus(a, b);
    case Op::Multiply: return OpMultiply(a, b);
    case Op::Divide: return OpDivide(a, b);
    case Op::Power: return OpPower(a, b);
    case Op::Equal: return OpEqual(a, b);
    case Op::NotEqual: return OpNotEqual(a, b);
    case Op::Greater: return OpGreater(a, b);
    case Op::Less: return OpLess(a, b);
    case Op::Not: return OpNot(a);
    case Op::Abs: return FuncAbs(a);
    case Op::Acos: return FuncAcos(a);
    case Op::Asin: return FuncAsin(a);
    case Op::Atan: return FuncAtan(a);
    case Op::Cos: return FuncCos(a);
    case Op::Exp: return FuncExp(a);
    case Op::Int: return FuncInt(a);
    case Op::Ln: return FuncLn(a);
    case Op::Log: return FuncLog(a);
    case Op::Sin: return FuncSin(a);
    case Op::Sqrt: return FuncSqrt(a);
    case Op::Tan: return FuncTan(a);
    case Op::Dist: return FuncDist(a, b);
    case Op::Dist3D: return FuncDist3D(a, b, c);
    case Op::Max: return FuncMax(a, b);
    case Op::Min: return FuncMin(a, b);
    case Op::Select: return FuncIf(a, b, c);
    default: return 0.0;
    }
}

// The default stands for Min, so callers may pass only the kinds listed here or Min itself.
Op BinaryOp(NodeKind kind) {
    switch (kind) {
    case NodeKind::Plus: return Op::Plus;
    case NodeKind::Minus: return Op::Minus;
    case NodeKind::Multiply: return Op::Multiply;
    case NodeKind::Divide: return Op::Divide;
    case NodeKind::Power: return Op::Power;
    case NodeKind::Equal: return Op::Equal;
    case NodeKind::NotEqual: return Op::NotEqual;
    case NodeKind::Greater: return Op::Greater;
    case NodeKind::Less: return Op::Less;
    case NodeKind::Dist: return Op::Dist;
    case NodeKind::Max: return Op::Max;
    default: return Op::Min;
    }
}

// The default stands for Tan. A new one-argument function needs its own case here as well as in
// the walk, or it would compute a tangent.
Op UnaryOp(NodeKind kind) {
    switch (kind) {
    case NodeKind::Abs: return Op::Abs;
    case NodeKind::Acos: return Op::Acos;
    case NodeKind::Asin: return Op::Asin;
    case NodeKind::Atan: return Op::Atan;
    case NodeKind::Cos: return Op::Cos;
    case NodeKind::Exp: return Op::Exp;
    case NodeKind::Int: return Op::Int;
    case NodeKind::Ln: return Op::Ln;
    case NodeKind::Log: return Op::Log;
    case NodeKind::Sin: return Op::Sin;
    case NodeKind::Sqrt: return Op::Sqrt;
    default: return Op::Tan;
    }
}

// Walks the node list with symbols instead of numbers and collects steps. One object serves one
// pass: steps, slots and the epoch start empty, while eager_ belongs to Build and carries what
// this pass learned into the next one. The referenced vectors must outlive the object.
class FlatCompiler {
public:
    FlatCompiler(const NodeList& list, const std::vector<NodeKind>& kinds, const std::vector<int32_t>& groupStops,
                 std::vector<uint8_t>& eager, bool keepsIfFlags)
        : list_(list), kinds_(kinds), groupStops_(groupStops), eager_(eager), keepsIfFlags_(keepsIfFlags) {}

    // The walk of the whole list; false when a published value turned out to be read after a
    // live step that followed it (it is then marked to be read at once, and the caller
    // builds again).
    bool Compile() {
        // Each Walk call moves position by at least one, so the loop ends. The value so far is
        // handed to the next element as its left operand: the nodes 2 + 3 * 4 are taken as (2 + 3)
        // * 4, because the walk itself knows no precedence.
        int32_t position = 0;
        Symbol value = ConstantSymbol(0.0);
        while (position < list_.count) value = Walk(position, value, list_.count);
        // Must come before late_ is returned, since this Use can set it too. In "if(1, x, rnd(5))"
        // the result is x, but the draw was emitted after x was read.
        result_ = Use(value);
        return !late_;
    }

    std::vector<Step> steps;
    std::vector<double> values;  // initial slot contents
    Source result_;

private:
    // Returns the index of the first of count adjacent slots. Slots are never reused, which gives
    // each one a single writer.
    int32_t NewSlots(int32_t count) {
        const auto first = static_cast<int32_t>(values.size());
        values.resize(values.size() + static_cast<size_t>(count), 0.0);
        return first;
    }

    // Equal constants share a slot, which no step ever writes. The key is the bit pattern rather
    // than the number: 0.0 and -0.0 compare equal but need separate slots, and a NaN would never
    // be found again by comparison.
    int32_t ConstantSlot(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        auto found = constants_.find(bits);
        if (found != constants_.end()) return found->second;
        const int32_t slot = NewSlots(1);
        values[static_cast<size_t>(slot)] = value;
        constants_.emplace(bits, slot);
        return slot;
    }

    // Turns a symbol into an operand at the moment a step consumes it. In "x + rnd(5)" x is met at
    // epoch 0, the draw raises the epoch to 1, and the addition then finds 0 against 1: reading x
    // there would be later than the node walk reads it, so its node is marked eager.
    Source Use(const Symbol& s) {
        Source source;
        switch (s.kind) {
        case Symbol::Kind::Constant: source.slot = ConstantSlot(s.constant); break;
        case Symbol::Kind::Slot: source.slot = s.slot; break;
        case Symbol::Kind::Global:
            if (s.epoch != epoch_) {
                eager_[static_cast<size_t>(s.nodeIndex)] = 1;
                late_ = true;
            }
            // The pass goes on with the direct source even when it is late. Its steps will be
            // thrown away, but finishing the walk marks all the late nodes at once, so one more
            // pass is enough.
            source.global = s.global;
            break;
        }
        return source;
    }

    Symbol SlotSymbol(int32_t slot) {
        Symbol s;
        s.kind = Symbol::Kind::Slot;
        s.slot = slot;
        return s;
    }

    // Arithmetic on one to three operands; folded when all are constants.
    Symbol Emit(Op op, const Symbol& a, const Symbol* b = nullptr, const Symbol* c = nullptr) {
        // A missing operand counts as constant, which lets one test serve one, two and three
        // operands.
        auto constant = [](const Symbol* s) { return !s || s->kind == Symbol::Kind::Constant; };
        if (constant(&a) && constant(b) && constant(c))
            return ConstantSymbol(Fold(op, a.constant, b ? b->constant : 0.0, c ? c->constant : 0.0));
        Step step = MakeStep(op);
        // Operands are resolved only now, after all of them have been walked, so the epoch check
        // also catches a live step inside the right operand that follows a published value on the
        // left.
        step.a = Use(a);
        if (b) step.b = Use(*b);
        if (c) step.c = Use(*c);
        step.out = NewSlots(1);
        steps.push_back(step);
        return SlotSymbol(step.out);
    }

    // A step with an effect beyond its result (a node called, the generator drawn, the
    // suppression flag changed).
    void EmitLive(const Step& step) {
        steps.push_back(step);
        ++epoch_;
    }

    // Takes one element from position, moves position past it and returns its value. running is
    // the value to the left; only binary operators and a closing bracket use it. end is the limit
    // of the enclosing group and caps the groups opened inside.
    Symbol Walk(int32_t& position, const Symbol& running, int32_t end) {
        // Missing operands and arguments count as 0. Position still advances, as it would for a
        // real node, so the callers' own increments stay in step with the list.
        if (position < 0 || position >= list_.count) {
            ++position;
            return ConstantSymbol(0.0);
        }
        const int32_t index = position;
        ObjCalc* node = list_.nodes[index];
        const NodeKind kind = kinds_[static_cast<size_t>(index)];
        switch (kind) {
        case NodeKind::Generic:  // never reached: such lists are not compiled
            ++position;
            return ConstantSymbol(0.0);
        case NodeKind::Constant:
            ++position;
            return ConstantSymbol(static_cast<ObjCalcConst*>(node)->Value());
        case NodeKind::Published: {
            ++position;
            // The address is taken once, during the build, and later runs read through it. It
            // therefore has to stay valid for as long as the flat form is used.
            const double* source = static_cast<ObjCalcPublishedValue*>(node)->Source();
            // The copy fixes the value at this point of the walk. It is pushed without raising the
            // epoch because it changes nothing outside, so eager reads don't make other published
            // values late.
            if (eager_[static_cast<size_t>(index)]) {
                Step copy = MakeStep(Op::Copy);
                copy.a.global = source;
                copy.out = NewSlots(1);
                steps.push_back(copy);
                return SlotSymbol(copy.out);
            }
            // No step is emitted here. The consuming step reads the variable itself, which saves a
            // copy when nothing live comes between.
            Symbol s;
            s.kind = Symbol::Kind::Global;
            s.global = source;
            s.epoch = epoch_;
            s.nodeIndex = index;
            return s;
        }
        case NodeKind::LiveValue: {
            ++position;
            Step read = MakeStep(Op::Live);
            read.node = node;
            read.out = NewSlots(1);
            EmitLive(read);
            return SlotSymbol(read.out);
        }
        case NodeKind::Call: {
            ++position;
            // Arguments are emitted in list order, each handed over before the next one is
            // evaluated.
            const int32_t count = static_cast<ObjCalcCallNode*>(node)->ArgumentCount();
            for (int32_t i = 0; i < count; ++i) {
                const Symbol argument = Walk(position, ConstantSymbol(0.0), end);
                Step take = MakeStep(Op::TakeArgument);
                take.argument = i;
                // Resolved before EmitLive raises the epoch. A plain published argument is
                // therefore still current and is read directly by the step.
                take.a = Use(argument);
                take.node = node;
                EmitLive(take);
            }
            // Steps over the node at which the last argument's group stopped. The built-in
            // functions below do the same after their arguments.
            ++position;
            Step result = MakeStep(Op::CallResult);
            result.node = node;
            result.out = NewSlots(1);
            EmitLive(result);
            return SlotSymbol(result.out);
        }
        case NodeKind::Plus:
        case NodeKind::Minus:
        case NodeKind::Multiply:
        case NodeKind::Divide:
        case NodeKind::Power:
        case NodeKind::Equal:
        case NodeKind::NotEqual:
        case NodeKind::Greater:
        case NodeKind::Less: {
            ++position;
            // The right operand is a single element, so a following operator applies to the result
            // of this one. A bracket group counts as one element.
            const Symbol operand = Walk(position, ConstantSymbol(0.0), end);
            return Emit(BinaryOp(kind), running, &operand);
        }
        case NodeKind::Not: {
            ++position;
            // The operator is a prefix: running is dropped, and only the element after it is used.
            const Symbol operand = Walk(position, ConstantSymbol(0.0), end);
            return Emit(Op::Not, operand);
        }
        case NodeKind::OpenBracket:
        case NodeKind::Comma: {
            // A bracket and a comma both open a group that runs up to its stop, which is how each
            // function argument is read by one Walk call. The minimum keeps an inner group from
            // running beyond the one around it.
            const int32_t stop = std::min(groupStops_[static_cast<size_t>(index)], end);
            ++position;
            // Each group starts from 0, so an empty one yields 0.0 and a leading minus subtracts
            // from 0.
            Symbol value = ConstantSymbol(0.0);
            while (position < stop) value = Walk(position, value, stop);
            return value;
        }
        case NodeKind::CloseBracket:
            ++position;
            return running;
        case NodeKind::Abs:
        case NodeKind::Acos:
        case NodeKind::Asin:
        case NodeKind::Atan:
        case NodeKind::Cos:
        case NodeKind::Exp:
        case NodeKind::Int:
        case NodeKind::Ln:
        case NodeKind::Log:
        case NodeKind::Sin:
        case NodeKind::Sqrt:
        case NodeKind::Tan: {
            ++position;
            const Symbol a = Walk(position, ConstantSymbol(0.0), end);
            ++position;
            return Emit(UnaryOp(kind), a);
        }
        case NodeKind::Dist:
        case NodeKind::Max:
        case NodeKind::Min: {
            ++position;
            // Both arguments are walked before Emit resolves either. A live step in b thus makes a
            // published value in a late.
            const Symbol a = Walk(position, ConstantSymbol(0.0), end);
            const Symbol b = Walk(position, ConstantSymbol(0.0), end);
            ++position;
            return Emit(BinaryOp(kind), a, &b);
        }
        case NodeKind::Dist3D: {
            ++position;
            const Symbol a = Walk(position, ConstantSymbol(0.0), end);
            const Symbol b = Walk(position, ConstantSymbol(0.0), end);
            const Symbol c = Walk(position, ConstantSymbol(0.0), end);
            ++position;
            return Emit(Op::Dist3D, a, &b, &c);
        }
        case NodeKind::If: return WalkIf(position, end);
        case NodeKind::Rnd: {
            ++position;
            const Symbol a = Walk(position, ConstantSymbol(0.0), end);
            ++position;
            // Built as a step even for a constant argument: each run has to draw a new number, and
            // the draw has to keep its place in the sequence.
            Step draw = MakeStep(Op::Rnd);
            draw.a = Use(a);
            draw.out = NewSlots(1);
            EmitLive(draw);
            return SlotSymbol(draw.out);
        }
        case NodeKind::Spawn: {
            ++position;
            // The block is reserved before the arguments are walked, because their own steps
            // allocate slots too and would otherwise break up the adjacent run that the spawn step
            // reads.
            const int32_t first = NewSlots(kSpawnArgumentCount);
            for (int32_t i = 0; i < kSpawnArgumentCount; ++i) {
                const Symbol argument = Walk(position, ConstantSymbol(0.0), end);
                // Constants and slot values are copied as well, since the handler finds an
                // argument only by its position in the block.
                Step keep = MakeStep(Op::Copy);
                keep.a = Use(argument);
                keep.out = first + i;
                steps.push_back(keep);
            }
            ++position;
            Step spawn = MakeStep(Op::Spawn);
            // Only the start of the block is recorded. Build has to mark the remaining slots as
            // read by itself.
            spawn.a.slot = first;
            spawn.out = NewSlots(1);
            EmitLive(spawn);
            return SlotSymbol(spawn.out);
        }
        }
        ++position;
        return ConstantSymbol(0.0);
    }

    // Whether a step from `from` on can see the suppression flag: calls out of the
    // expression (a value node, a function, "spawn") and the save of an inner "if" that
    // keeps the flag.
    bool SeesFlag(size_t from) const {
        // Inner "if"s have already removed the flag steps they didn't need, so an IfSave still
        // present means that something inside depends on the flag. A random draw is not in the
        // list, as it doesn't consult the flag.
        for (size_t i = from; i < steps.size(); ++i) {
            switch (steps[i].op) {
            case Op::Live:
            case Op::TakeArgument:
            case Op::CallResult:
            case Op::Spawn:
            case Op::IfSave: return true;
            default: break;
            }
        }
        return false;
    }

    // The flag steps change nothing but the flag, so they are not live steps for the
    // published values. A flag step that no step can see is left out: the flag for a
    // branch where nothing sees it, and the save and the restore when neither branch
    // keeps a flag and the condition calls nothing out of the expression.
    Symbol WalkIf(int32_t& position, int32_t end) {
        // Both branches are always evaluated, and Select picks the value afterwards. The flag only
        // tells calls in the branch not taken that they are suppressed. The flag steps are first
        // emitted in full and pruned at the end, when it is known what the branches contain.
        ++position;
        // Each "if" has its own slot for the state it found, so nested ones can't overwrite each
        // other's saved flag.
        int32_t outer = -1;
        const size_t saveAt = steps.size();
        if (keepsIfFlags_) {
            Step save = MakeStep(Op::IfSave);
            save.out = outer = NewSlots(1);
            steps.push_back(save);
        }
        const Symbol condition = Walk(position, ConstantSymbol(0.0), end);
        const size_t thenAt = steps.size();
        // Starts one past the own IfSave, which would otherwise always count as seeing the flag.
        // It runs before IfThen is pushed and so covers just the condition's steps.
        const bool conditionSees = keepsIfFlags_ && SeesFlag(saveAt + 1);
        if (keepsIfFlags_) {
            Step suppress = MakeStep(Op::IfThen);
            suppress.a = Use(condition);
            // IfThen and IfElse combine the condition with the saved state, which keeps an "if"
            // inside a suppressed branch suppressed whichever way it goes.
            suppress.b.slot = outer;
            steps.push_back(suppress);
        }
        const Symbol whenTrue = Walk(position, ConstantSymbol(0.0), end);
        const size_t elseAt = steps.size();
        const bool trueSees = keepsIfFlags_ && SeesFlag(thenAt + 1);
        if (keepsIfFlags_) {
            Step suppress = MakeStep(Op::IfElse);
            // The condition is resolved a second time, now after the first branch. If it is a
            // published value and that branch had a live step, this marks it for an immediate
            // read, so that both branches and Select work from one value.
            suppress.a = Use(condition);
            suppress.b.slot = outer;
            steps.push_back(suppress);
        }
        const Symbol whenFalse = Walk(position, ConstantSymbol(0.0), end);
        const bool falseSees = keepsIfFlags_ && SeesFlag(elseAt + 1);
        if (keepsIfFlags_) {
            // Example: in "if(x, 1, spawn(...))" only the second branch sees the flag. IfThen is
            // dropped, while IfSave, IfElse and IfRestore stay.
            const bool restores = conditionSees || trueSees || falseSees;
            if (restores) {
                Step restore = MakeStep(Op::IfRestore);
                restore.b.slot = outer;
                steps.push_back(restore);
            }
            // Erased from back to front because saveAt < thenAt < elseAt: removing a later step
            // leaves the earlier indices right. Steps refer to slots and not to each other, so
            // nothing else has to be adjusted.
            if (!falseSees) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(elseAt));
            if (!trueSees) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(thenAt));
            if (!restores) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(saveAt));
        }
        ++position;
        // Only the choice is folded. The steps of both branches remain, so a draw or call in the
        // branch not taken still happens on each run.
        if (condition.kind == Symbol::Kind::Constant) return IsTrueValue(condition.constant) ? whenTrue : whenFalse;
        return Emit(Op::Select, condition, &whenTrue, &whenFalse);
    }

    const NodeList& list_;
    // One entry per node, filled by Build, which has already turned away lists with a Generic
    // node.
    const std::vector<NodeKind>& kinds_;
    const std::vector<int32_t>& groupStops_;
    std::vector<uint8_t>& eager_;
    const bool keepsIfFlags_;
    // From a constant's bit pattern to its slot.
    std::unordered_map<uint64_t, int32_t> constants_;
    uint32_t epoch_ = 0;
    // Stays set for the rest of the pass once a late read is found; the steps of such a pass are
    // not used.
    bool late_ = false;
};

}  // namespace

// Returns false when the list can't be expressed in flat form; code_ is then empty and the caller
// has to use the node walk. An empty list succeeds and yields 0.0, and a negative count is treated
// as empty.
bool FlatExpression::Build(const NodeList& list) {
    code_.clear();
    values_.clear();

    const auto count = static_cast<size_t>(list.count > 0 ? list.count : 0);
    std::vector<NodeKind> kinds(count);
    std::vector<int32_t> groupStops(count, 0);
    bool keepsIfFlags = false;
    for (size_t i = 0; i < count; ++i) {
        kinds[i] = VerifiedKind(list.nodes[i]);
        // A single unknown node rejects the whole list, since there is no step that could stand in
        // for it.
        if (kinds[i] == NodeKind::Generic) return false;
        // Nodes that can see the suppression flag: "if" keeps it up to date around them.
        if (kinds[i] == NodeKind::Spawn || kinds[i] == NodeKind::Call || kinds[i] == NodeKind::LiveValue)
            keepsIfFlags = true;
        if (kinds[i] == NodeKind::OpenBracket || kinds[i] == NodeKind::Comma)
            groupStops[i] = FindGroupStop(list, static_cast<int32_t>(i), list.count);
    }

    // A second build reads at once every published value that the first found read late;
    // reading at once adds no live step, so the second build is final.
    std::vector<uint8_t> eager(count, 0);
    for (int pass = 0; pass < 2; ++pass) {
        // A fresh compiler per pass discards the steps and slots of a failed one; only the marks
        // in eager survive.
        FlatCompiler compiler(list, kinds, groupStops, eager, keepsIfFlags);
        if (!compiler.Compile()) {
            if (pass == 0) continue;
            return false;  // not expected: then the node walk serves
        }

        // From here on values_ must not grow, because the instructions receive pointers to its
        // elements.
        values_ = std::move(compiler.values);
        if (values_.empty()) values_.push_back(0.0);  // keeps the pointers below valid
        auto pointer = [&](const Source& s) -> const double* {
            if (s.global) return s.global;
            return s.slot >= 0 ? &values_[static_cast<size_t>(s.slot)] : nullptr;
        };
        // Every slot is written by one step, and the value a step writes is also handed to
        // the next step in a register: an operand that reads the last slot written takes it
        // from there when its step can. A slot that no step reads from memory is not written.
        std::vector<Step>& steps = compiler.steps;
        // The entry says which operand (1, 2 or 3) comes from the register, 0 meaning none. The
        // extra one at the end is for End.
        std::vector<int> fromLast(steps.size() + 1, 0);
        std::vector<uint8_t> readFromMemory(values_.size(), 0);
        auto read = [&](const Source& source, bool fromRegister) {
            if (source.slot >= 0 && !fromRegister) readFromMemory[static_cast<size_t>(source.slot)] = 1;
        };
        int32_t lastWritten = -1;
        // Runs one past the steps to treat End as a reader of the result. For "x * y + z" the
        // product goes to slot 0 and the sum to slot 1; the addition takes slot 0 as operand 1,
        // End takes slot 1, and neither slot is read from memory.
        for (size_t i = 0; i <= steps.size(); ++i) {
            const bool isEnd = i == steps.size();
            const Op op = isEnd ? Op::End : steps[i].op;
            const Source a = isEnd ? compiler.result_ : steps[i].a;
            const Source b = isEnd ? Source{} : steps[i].b;
            const Source c = isEnd ? Source{} : steps[i].c;
            int& last = fromLast[i];
            if (lastWritten >= 0 && TakesLast(op)) {
                // Only one operand can come from the register. If another one names the same slot,
                // it is marked below as a memory read, and the slot is then written after all.
                if (a.slot == lastWritten) last = 1;
                else if (b.slot == lastWritten) last = 2;
                else if (c.slot == lastWritten) last = 3;
            }
            read(a, last == 1);
            read(b, last == 2);
            read(c, last == 3);
            if (op == Op::Spawn)  // the arguments' block
                std::fill_n(readFromMemory.begin() + a.slot, kSpawnArgumentCount, 1);
            // A step without an output leaves lastWritten alone, matching its handler, which
            // passes the register value on unchanged.
            if (!isEnd && steps[i].out >= 0) lastWritten = steps[i].out;
        }

        auto kept = [&](const Step& step) { return step.out >= 0 && readFromMemory[static_cast<size_t>(step.out)]; };
        code_.reserve(steps.size() + 1);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            Instruction in;
            in.run = HandlerFor(step.op, fromLast[i], kept(step));
            in.argument = step.argument;
            in.a = pointer(step.a);
            in.b = pointer(step.b);
            in.c = pointer(step.c);
            // Set even when the value isn't kept; the handler chosen above then doesn't write
            // through it.
            in.out = step.out >= 0 ? &values_[static_cast<size_t>(step.out)] : nullptr;
            in.node = step.node;
            // A "+ - * /" step whose value only the next such step reads, from the register:
            // both run as one instruction.
            if (i + 1 < steps.size() && Fusable(step.op) && Fusable(steps[i + 1].op) && !kept(step) &&
                (fromLast[i + 1] == 1 || fromLast[i + 1] == 2)) {
                const Step& next = steps[i + 1];
                // The side matters for minus and divide: the first step's value must land where
                // the second step expected it.
                const bool firstOnLeft = fromLast[i + 1] == 1;
                in.run = FusedHandlerFor(step.op, fromLast[i], next.op, firstOnLeft, kept(next));
                // c is free in a two-operand step and carries the second step's other operand,
                // which is always read from memory.
                in.c = pointer(firstOnLeft ? next.b : next.a);
                in.out = next.out >= 0 ? &values_[static_cast<size_t>(next.out)] : nullptr;
                // The second step is consumed. Its value is what the fused handler passes on, so
                // fromLast of the step after it still holds. A chain of three such steps becomes
                // one fused and one single instruction.
                ++i;
            }
            code_.push_back(in);
        }
        Instruction end;
        end.run = HandlerFor(Op::End, fromLast[steps.size()]);
        end.a = pointer(compiler.result_);
        // The handlers advance without a bounds check, so the code has to finish with End.
        code_.push_back(end);
        return true;
    }
    return false;
}
