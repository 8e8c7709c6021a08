/*
 * Holds the one definition of each published global, zero until first written.
 */
#include "expr/published_values.h"

ModelVariables PublishedModelVariables;
double AngleOfAttack = 0.0;
double AngleOfOffset = 0.0;
WindZoneSample WindZonePoint;
double CameraDistance = 0.0;
