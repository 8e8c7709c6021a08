#pragma once
// The node of the expression language and the protocol by which an expression is walked.
//
// An expression is a list of bound nodes walked strictly from left to right. A node is
// called with the list, the shared position (which on entry indexes the node itself), the
// caller's running value and the end of the range it may use; it consumes what it needs,
// leaves the position past everything it consumed and returns a value. A value node's
// result replaces the caller's running value; an operator combines the running value with
// the result of exactly one further node call.
//
// Besides the open protocol (Evaluate), a node tells its kind. The flat form of an
// expression (flat_expression.h) relies on the kind to know, without calling the node, how
// much of the list the node consumes; nodes of kind Generic make an expression fall back to
// the node walk. Node classes that a model, scene or device defines derive one of the
// three open bases below so that the flat form can handle them:
//   ObjCalcValueNode   a named value (user variable, quick parameter, control channel)
//   ObjCalcCallNode    a function with a fixed number of arguments (model function)
//   ObjCalcPublishedValue  a value read from one double at a fixed address
// A node's name is fixed at construction: brackets and commas find their stops by
// comparing node names, and the flat form records those stops when it is built.

#include <cstdint>
#include <string>

class ObjCalc;

// The bound nodes of one expression, in text order.
struct NodeList {
    ObjCalc* const* nodes = nullptr;
    int32_t count = 0;
};

enum class NodeKind : uint8_t {
    Generic,       // consumes what it likes: expressions holding one are walked node by node
    Constant,      // ObjCalcConst
    Published,     // ObjCalcPublishedValue
    LiveValue,     // ObjCalcValueNode
    Call,          // ObjCalcCallNode
    Plus,
    Minus,
    Multiply,
    Divide,
    Power,
    Equal,
    NotEqual,
    Greater,
    Less,
    Not,
    OpenBracket,
    CloseBracket,
    Comma,
    Abs,
    Acos,
    Asin,
    Atan,
    Cos,
    Dist,
    Dist3D,
    Exp,
    If,
    Int,
    Ln,
    Log,
    Max,
    Min,
    Rnd,
    Sin,
    Spawn,
    Sqrt,
    Tan,
};

class ObjCalc {
public:
    explicit ObjCalc(std::string name = {}, NodeKind kind = NodeKind::Generic)
        : name_(std::move(name)), kind_(kind) {}
    virtual ~ObjCalc() = default;

    // Copies name, source file and flag.
    ObjCalc(const ObjCalc&) = default;
    ObjCalc& operator=(const ObjCalc&) = delete;

    // The node protocol (see the top of this file).
    virtual double Evaluate(const NodeList& list, int32_t& position, double runningValue, int32_t end) = 0;

    // The name under which the node is registered; empty for numeric constants.
    const std::string& Name() const { return name_; }
    NodeKind Kind() const { return kind_; }

    // Data file the node was read from (quick parameter items); empty otherwise.
    std::string sourceFile;
    // 1 after construction; owners of sub-objects (model functions) use it.
    uint8_t ownsSubObjects = 1;

private:
    std::string name_;
    NodeKind kind_;
};

// Calls the node at the position. An operand or argument past the end of the node list
// (an operator or a function name as the last token) is 0.0 and takes one position.
inline double EvaluateNodeAt(const NodeList& list, int32_t& position, double runningValue, int32_t end) {
    if (position >= 0 && position < list.count)
        return list.nodes[position]->Evaluate(list, position, runningValue, end);
    ++position;
    return 0.0;
}

// A named value: consumes its own position and returns Value(), ignoring the running value.
// Value() is called at every reading, in walk order.
class ObjCalcValueNode : public ObjCalc {
public:
    explicit ObjCalcValueNode(std::string name) : ObjCalc(std::move(name), NodeKind::LiveValue) {}
    virtual double Value() = 0;

    double Evaluate(const NodeList&, int32_t& position, double, int32_t) final {
        ++position;
        return Value();
    }
};

// A function called as name(a1, a2, ...) with ArgumentCount() arguments (fixed for the
// node's lifetime): it steps past its name, calls the node at the position once per
// argument (the "(" for the first, each "," for the next) and hands each result over at
// once through TakeArgument, steps past the closing ")" and returns Result().
class ObjCalcCallNode : public ObjCalc {
public:
    explicit ObjCalcCallNode(std::string name) : ObjCalc(std::move(name), NodeKind::Call) {}
    virtual int32_t ArgumentCount() const = 0;
    virtual void TakeArgument(int32_t index, double value) = 0;
    virtual double Result() = 0;

    double Evaluate(const NodeList& list, int32_t& position, double, int32_t end) final;
};

// A value read from one double that its writer keeps at a fixed address (the published
// model, local and system values).
class ObjCalcPublishedValue : public ObjCalc {
public:
    ObjCalcPublishedValue(std::string name, const double* source)
        : ObjCalc(std::move(name), NodeKind::Published), source_(source) {}
    const double* Source() const { return source_; }

    double Evaluate(const NodeList&, int32_t& position, double, int32_t) final {
        ++position;
        return *source_;
    }

private:
    const double* source_;
};
