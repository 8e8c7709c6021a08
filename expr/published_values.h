#pragma once
// The values through which the code being simulated publishes its state to expressions.
// Writers store them before they evaluate the expressions that read them: the model
// instance at the start of each physics sub-step, the wind force before a surface's
// coefficients, the wind zone before its wind vector, the scene once per frame (camera
// distance). FrameDeltaSeconds (expr/globals.h) is written by the application's frame step.
// Every value starts at 0.0 and holds what its writer stored last. Main thread only.

// The state of the instance stepped last (body axes are the model's own, world y is up).
struct ModelVariables {
    double LocationX = 0, LocationY = 0, LocationZ = 0;           // world position of the pivot
    double OrientationX = 0, OrientationY = 0, OrientationZ = 0;  // body z axis in world axes
    double SpeedX = 0, SpeedY = 0, SpeedZ = 0;                    // world velocity in body axes
    double SpeedVectorX = 0, SpeedVectorY = 0, SpeedVectorZ = 0;  // its direction in body axes
    double AngularSpeedX = 0, AngularSpeedY = 0, AngularSpeedZ = 0;  // degrees per second
    double CGX = 0, CGY = 0, CGZ = 0;                             // centre of gravity, body axes
    double TotalWeight = 0;                                       // mass x 9.81
    double UpVecX = 0, UpVecY = 0, UpVecZ = 0;                    // world up in body axes
};

// Point of a wind zone being sampled, in the zone's axes (along, across, across).
struct WindZoneSample {
    double X = 0, Y = 0, Z = 0;
};

extern ModelVariables PublishedModelVariables;
extern double AngleOfAttack;  // degrees, of the aerodynamic surface computed last
extern double AngleOfOffset;  // degrees, of the aerodynamic surface computed last
extern WindZoneSample WindZonePoint;
extern double CameraDistance;  // metres between the camera's eye and its target

// Radians to degrees in single precision (57.295780181884766 as a double), as the writers
// of angular speeds and angles use it.
constexpr float DegreesPerRadian = 57.29578f;
