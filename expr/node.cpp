/*
 * Evaluates a call by letting its "(" and commas compute the arguments, one apiece.
 */
#include "expr/node.h"

double ObjCalcCallNode::Evaluate(const NodeList& list, int32_t& position, double, int32_t end) {
    ++position;
    const int32_t count = ArgumentCount();
    for (int32_t i = 0; i < count; ++i) TakeArgument(i, EvaluateNodeAt(list, position, 0.0, end));
    ++position;
    return Result();
}
