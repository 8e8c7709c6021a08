#pragma once
// The twenty-nine model (MV_), system (SV_) and local (LV_) values: each node steps past
// itself and returns the published double it stands for (published_values.h).

#include "expr/node.h"

#define VL_DECLARE_VALUE(Class)                         \
    class Class final : public ObjCalcPublishedValue {  \
    public:                                             \
        Class();                                        \
    };

VL_DECLARE_VALUE(ObjCalcMV_LocationX)  // "_LocationX": PublishedModelVariables.LocationX
VL_DECLARE_VALUE(ObjCalcMV_LocationY)  // "_LocationY": PublishedModelVariables.LocationY
VL_DECLARE_VALUE(ObjCalcMV_LocationZ)  // "_LocationZ": PublishedModelVariables.LocationZ
VL_DECLARE_VALUE(ObjCalcMV_OrientationX)  // "_OrientationX": PublishedModelVariables.OrientationX
VL_DECLARE_VALUE(ObjCalcMV_OrientationY)  // "_OrientationY": PublishedModelVariables.OrientationY
VL_DECLARE_VALUE(ObjCalcMV_OrientationZ)  // "_OrientationZ": PublishedModelVariables.OrientationZ
VL_DECLARE_VALUE(ObjCalcMV_SpeedX)  // "_SpeedX": PublishedModelVariables.SpeedX
VL_DECLARE_VALUE(ObjCalcMV_SpeedY)  // "_SpeedY": PublishedModelVariables.SpeedY
VL_DECLARE_VALUE(ObjCalcMV_SpeedZ)  // "_SpeedZ": PublishedModelVariables.SpeedZ
VL_DECLARE_VALUE(ObjCalcMV_SpeedVectorX)  // "_SpeedVectorX": PublishedModelVariables.SpeedVectorX
VL_DECLARE_VALUE(ObjCalcMV_SpeedVectorY)  // "_SpeedVectorY": PublishedModelVariables.SpeedVectorY
VL_DECLARE_VALUE(ObjCalcMV_SpeedVectorZ)  // "_SpeedVectorZ": PublishedModelVariables.SpeedVectorZ
VL_DECLARE_VALUE(ObjCalcMV_AngularSpeedX)  // "_AngularSpeedX": PublishedModelVariables.AngularSpeedX
VL_DECLARE_VALUE(ObjCalcMV_AngularSpeedY)  // "_AngularSpeedY": PublishedModelVariables.AngularSpeedY
VL_DECLARE_VALUE(ObjCalcMV_AngularSpeedZ)  // "_AngularSpeedZ": PublishedModelVariables.AngularSpeedZ
VL_DECLARE_VALUE(ObjCalcMV_CGX)  // "_CGX": PublishedModelVariables.CGX
VL_DECLARE_VALUE(ObjCalcMV_CGY)  // "_CGY": PublishedModelVariables.CGY
VL_DECLARE_VALUE(ObjCalcMV_CGZ)  // "_CGZ": PublishedModelVariables.CGZ
VL_DECLARE_VALUE(ObjCalcMV_TotalWeight)  // "_TotalWeight": PublishedModelVariables.TotalWeight
VL_DECLARE_VALUE(ObjCalcSV_UpVecX)  // "_UpVecX": PublishedModelVariables.UpVecX
VL_DECLARE_VALUE(ObjCalcSV_UpVecY)  // "_UpVecY": PublishedModelVariables.UpVecY
VL_DECLARE_VALUE(ObjCalcSV_UpVecZ)  // "_UpVecZ": PublishedModelVariables.UpVecZ
VL_DECLARE_VALUE(ObjCalcMV_Distance)  // "_Distance": CameraDistance
VL_DECLARE_VALUE(ObjCalcSV_Tick)  // "_Tick": FrameDeltaSeconds
VL_DECLARE_VALUE(ObjCalcLV_AOA)  // "_AngleOfAttack": AngleOfAttack
VL_DECLARE_VALUE(ObjCalcLV_AOO)  // "_AngleOfOffset": AngleOfOffset
VL_DECLARE_VALUE(ObjCalcLV_VectorX)  // "_VectorX": WindZonePoint.X
VL_DECLARE_VALUE(ObjCalcLV_VectorY)  // "_VectorY": WindZonePoint.Y
VL_DECLARE_VALUE(ObjCalcLV_VectorZ)  // "_VectorZ": WindZonePoint.Z

#undef VL_DECLARE_VALUE
