/*
 * Ties names used in expressions to the doubles they read. Each constructor passes its base class
 * a name and the address of a published double, not the number itself, so a node built once gives
 * what is stored there when it is evaluated. Nothing is computed here: the values must be
 * published before the expressions run, and the variables must outlive the nodes.
 */
#include "expr/value_nodes.h"

#include "expr/globals.h"
#include "expr/published_values.h"

// The string is what expressions write, so changing it breaks model files that use it. It must
// also be one name token: with a blank or a "." inside, the tokenizer would cut it apart and it
// would not be found.
ObjCalcMV_LocationX::ObjCalcMV_LocationX() : ObjCalcPublishedValue("_LocationX", &PublishedModelVariables.LocationX) {}
ObjCalcMV_LocationY::ObjCalcMV_LocationY() : ObjCalcPublishedValue("_LocationY", &PublishedModelVariables.LocationY) {}
ObjCalcMV_LocationZ::ObjCalcMV_LocationZ() : ObjCalcPublishedValue("_LocationZ", &PublishedModelVariables.LocationZ) {}
ObjCalcMV_OrientationX::ObjCalcMV_OrientationX() : ObjCalcPublishedValue("_OrientationX", &PublishedModelVariables.OrientationX) {}
ObjCalcMV_OrientationY::ObjCalcMV_OrientationY() : ObjCalcPublishedValue("_OrientationY", &PublishedModelVariables.OrientationY) {}
ObjCalcMV_OrientationZ::ObjCalcMV_OrientationZ() : ObjCalcPublishedValue("_OrientationZ", &PublishedModelVariables.OrientationZ) {}
ObjCalcMV_SpeedX::ObjCalcMV_SpeedX() : ObjCalcPublishedValue("_SpeedX", &PublishedModelVariables.SpeedX) {}
ObjCalcMV_SpeedY::ObjCalcMV_SpeedY() : ObjCalcPublishedValue("_SpeedY", &PublishedModelVariables.SpeedY) {}
ObjCalcMV_SpeedZ::ObjCalcMV_SpeedZ() : ObjCalcPublishedValue("_SpeedZ", &PublishedModelVariables.SpeedZ) {}
// These are fields of their own, apart from those behind _SpeedX to _SpeedZ, so the two sets can
// differ.
ObjCalcMV_SpeedVectorX::ObjCalcMV_SpeedVectorX() : ObjCalcPublishedValue("_SpeedVectorX", &PublishedModelVariables.SpeedVectorX) {}
ObjCalcMV_SpeedVectorY::ObjCalcMV_SpeedVectorY() : ObjCalcPublishedValue("_SpeedVectorY", &PublishedModelVariables.SpeedVectorY) {}
ObjCalcMV_SpeedVectorZ::ObjCalcMV_SpeedVectorZ() : ObjCalcPublishedValue("_SpeedVectorZ", &PublishedModelVariables.SpeedVectorZ) {}
ObjCalcMV_AngularSpeedX::ObjCalcMV_AngularSpeedX() : ObjCalcPublishedValue("_AngularSpeedX", &PublishedModelVariables.AngularSpeedX) {}
ObjCalcMV_AngularSpeedY::ObjCalcMV_AngularSpeedY() : ObjCalcPublishedValue("_AngularSpeedY", &PublishedModelVariables.AngularSpeedY) {}
ObjCalcMV_AngularSpeedZ::ObjCalcMV_AngularSpeedZ() : ObjCalcPublishedValue("_AngularSpeedZ", &PublishedModelVariables.AngularSpeedZ) {}
ObjCalcMV_CGX::ObjCalcMV_CGX() : ObjCalcPublishedValue("_CGX", &PublishedModelVariables.CGX) {}
ObjCalcMV_CGY::ObjCalcMV_CGY() : ObjCalcPublishedValue("_CGY", &PublishedModelVariables.CGY) {}
ObjCalcMV_CGZ::ObjCalcMV_CGZ() : ObjCalcPublishedValue("_CGZ", &PublishedModelVariables.CGZ) {}
ObjCalcMV_TotalWeight::ObjCalcMV_TotalWeight() : ObjCalcPublishedValue("_TotalWeight", &PublishedModelVariables.TotalWeight) {}
ObjCalcSV_UpVecX::ObjCalcSV_UpVecX() : ObjCalcPublishedValue("_UpVecX", &PublishedModelVariables.UpVecX) {}
ObjCalcSV_UpVecY::ObjCalcSV_UpVecY() : ObjCalcPublishedValue("_UpVecY", &PublishedModelVariables.UpVecY) {}
ObjCalcSV_UpVecZ::ObjCalcSV_UpVecZ() : ObjCalcPublishedValue("_UpVecZ", &PublishedModelVariables.UpVecZ) {}
// From here on the pointers lead to separate globals, so assigning PublishedModelVariables as a
// whole leaves these values unchanged.
ObjCalcMV_Distance::ObjCalcMV_Distance() : ObjCalcPublishedValue("_Distance", &CameraDistance) {}
// In seconds: a variable whose value is "Timer+_Tick" gains 0.0125 in a frame of that length, so
// 80 such frames add about 1.0.
ObjCalcSV_Tick::ObjCalcSV_Tick() : ObjCalcPublishedValue("_Tick", &FrameDeltaSeconds) {}
ObjCalcLV_AOA::ObjCalcLV_AOA() : ObjCalcPublishedValue("_AngleOfAttack", &AngleOfAttack) {}
ObjCalcLV_AOO::ObjCalcLV_AOO() : ObjCalcPublishedValue("_AngleOfOffset", &AngleOfOffset) {}
// All three read one shared point, so WindZonePoint must be set before an expression that uses
// them is evaluated.
ObjCalcLV_VectorX::ObjCalcLV_VectorX() : ObjCalcPublishedValue("_VectorX", &WindZonePoint.X) {}
ObjCalcLV_VectorY::ObjCalcLV_VectorY() : ObjCalcPublishedValue("_VectorY", &WindZonePoint.Y) {}
ObjCalcLV_VectorZ::ObjCalcLV_VectorZ() : ObjCalcPublishedValue("_VectorZ", &WindZonePoint.Z) {}
