// The system objects entered at start, in their fixed order.

#include "expr/builtins.h"
#include "expr/operators.h"
#include "expr/symbol_table.h"
#include "expr/value_nodes.h"

namespace {

// Each node is made with its default constructor and entered under the name it reports itself. The
// table keeps it alive, since no owner is passed.
template <typename Node>
void Append(SysObjectCalcTable& table) {
    table.Register(std::make_shared<Node>());
}

}  // namespace

bool SysObjectCalcTable::RegisterSystemObjects() {
    // Drops everything registered before, including models' names, so this has to run before other
    // registrations.
    Clear();
    // Entry 0: the constant 0.0, also what unknown names bind to.
    Entry zero;
    zero.name = "0.0";
    // Shares the node that ZeroNode falls back to, so both routes give the same object. The entry
    // is filled by hand to fix its name here instead of asking the node.
    zero.held = zero_;
    // Position 0 is right only because Clear has just emptied the table.
    index_.emplace(zero.name, 0);
    entries_.push_back(std::move(zero));

    // Operators and punctuation take positions 1 to 13. Registration order sets the position that
    // NameAt and NodeAt use, so inserting a line shifts all later entries. Names must also be
    // distinct: a repeated one would replace the earlier entry and leave the table one short.
    Append<ObjCalcPlus>(*this);
    Append<ObjCalcMinus>(*this);
    Append<ObjCalcMult>(*this);
    Append<ObjCalcDivide>(*this);
    Append<ObjCalcOpGT>(*this);
    Append<ObjCalcOpLT>(*this);
    Append<ObjCalcOpEQ>(*this);
    Append<ObjCalcOpNE>(*this);
    Append<ObjCalcOpPower>(*this);
    Append<ObjCalcOpNOT>(*this);
    Append<ObjCalcParOpen>(*this);
    Append<ObjCalcParClose>(*this);
    Append<ObjCalcComma>(*this);

    // Functions take positions 14 to 32.
    Append<ObjCalcBFuncExp>(*this);
    Append<ObjCalcBFuncRnd>(*this);
    Append<ObjCalcBFuncSin>(*this);
    Append<ObjCalcBFuncLog>(*this);
    Append<ObjCalcBFuncLn>(*this);
    Append<ObjCalcBFuncTan>(*this);
    Append<ObjCalcBFuncAsin>(*this);
    Append<ObjCalcBFuncAcos>(*this);
    Append<ObjCalcBFuncAtan>(*this);
    Append<ObjCalcBFuncInt>(*this);
    Append<ObjCalcBFuncSpawn>(*this);
    Append<ObjCalcBFuncCos>(*this);
    Append<ObjCalcBFuncSqrt>(*this);
    Append<ObjCalcBFuncDist>(*this);
    Append<ObjCalcBFuncDist3D>(*this);
    Append<ObjCalcBFuncIf>(*this);
    Append<ObjCalcBFuncMax>(*this);
    Append<ObjCalcBFuncMin>(*this);
    Append<ObjCalcBFuncAbs>(*this);

    // Variables take positions 33 to 61, giving 62 entries with the zero.
    Append<ObjCalcMV_LocationX>(*this);
    Append<ObjCalcMV_LocationY>(*this);
    Append<ObjCalcMV_LocationZ>(*this);
    Append<ObjCalcMV_OrientationX>(*this);
    Append<ObjCalcMV_OrientationY>(*this);
    Append<ObjCalcMV_OrientationZ>(*this);
    Append<ObjCalcMV_AngularSpeedX>(*this);
    Append<ObjCalcMV_AngularSpeedY>(*this);
    Append<ObjCalcMV_AngularSpeedZ>(*this);
    Append<ObjCalcMV_SpeedX>(*this);
    Append<ObjCalcMV_SpeedY>(*this);
    Append<ObjCalcMV_SpeedZ>(*this);
    Append<ObjCalcMV_SpeedVectorX>(*this);
    Append<ObjCalcMV_SpeedVectorY>(*this);
    Append<ObjCalcMV_SpeedVectorZ>(*this);
    Append<ObjCalcMV_CGX>(*this);
    Append<ObjCalcMV_CGY>(*this);
    Append<ObjCalcMV_CGZ>(*this);
    Append<ObjCalcMV_TotalWeight>(*this);
    Append<ObjCalcMV_Distance>(*this);
    Append<ObjCalcSV_UpVecX>(*this);
    Append<ObjCalcSV_UpVecY>(*this);
    Append<ObjCalcSV_UpVecZ>(*this);
    Append<ObjCalcSV_Tick>(*this);
    Append<ObjCalcLV_AOA>(*this);
    Append<ObjCalcLV_AOO>(*this);
    Append<ObjCalcLV_VectorX>(*this);
    Append<ObjCalcLV_VectorY>(*this);
    Append<ObjCalcLV_VectorZ>(*this);
    // The system count is still 0 from Clear; SetSystemCount has to be called once the leading
    // entries are complete.
    return true;
}
