#pragma once
// Model and scene files that spawn copies of themselves without end, shared by the swarm
// tests and the swarm benchmark. VL_DATA_FOLDER names the sample program folder.

#include <fstream>
#include <iterator>
#include <string>

namespace swarm_models {

// A 62-byte model: a user variable that spawns the model itself (slot 0, where it is flown),
// a wind zone and a lifting surface with every key left out.
inline const char* const kTinyModel = "[UserVariables]\nU\n[U]\nValue=spawn(0)\n[Winds]\nW\n[WindForces]\nF\n";

// Ten copies of itself at every frame from one expression, with a zone and a surface.
inline const char* const kTenModel =
    "[UserVariables]\nU\n[U]\nValue=spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)+spawn(0)"
    "+spawn(0)\n[Winds]\nW\n[WindForces]\nF\n";

// A copy of itself from its zone's wind: at every query that asks the zone.
inline const char* const kWindSpawnModel = "[Winds]\nW\n[W]\nWindVectorX=spawn(0)\n[WindForces]\nF\n";

// Two models that spawn four copies of each other every frame (the flown one in slot 0, its
// child, written as mutual_b.3dm beside it, in slot 1).
inline const char* const kMutualModel =
    "[Models]\nB\n[B]\nFileName=mutual_b.3dm\nStatic=0\nNoPhysics=0\n[UserVariables]\nU\n[U]\n"
    "Value=spawn(1)+spawn(1)+spawn(1)+spawn(1)\n[Winds]\nW\n[WindForces]\nF\n";
inline const char* const kMutualChild =
    "[Main]\nModelNumber=1\n[UserVariables]\nU\n[U]\nValue=spawn(0)+spawn(0)+spawn(0)+spawn(0)\n"
    "[Winds]\nW\n[WindForces]\nF\n";

// A model with a wind zone (5 m across, 10 m long) and a lifting surface that spawns itself
// (slot 500, placed by the scene) at the given offset above itself.
inline std::string ColumnModel(const char* offset) {
    return std::string("[Main]\n[UserVariables]\nU\n[U]\nValue=spawn(500,0,") + offset +
           ",0,0,0,0,0,0,0,0,0,0)\n[Winds]\nW\n[W]\nRadius=5\nLength=10\nWindVectorX=3\n"
           "[WindForces]\nF\n[F]\nArea=0.1\nCoeffOfLift=0.1\nVectorZ=1\nUpVectorY=1\n"
           "[Masses]\nK\nL\n[K]\nValue=1\nPositionX=0.1\n[L]\nValue=1\nPositionY=0.1\nPositionZ=0.2\n";
}
// The scene of the column: its model (column.3dm beside it) placed 10 m up.
inline const char* const kColumnScene =
    "[Models]\nM\n[M]\nFileName=column.3dm\nStatic=0\nNoPhysics=0\n[SpawnList]\nA\n[A]\nModelName=M\nPositionY=10\n";

// A collider at the origin and one 50 m ahead (neither of any size): the sphere around an
// instance's colliders is 50 m across, and copies spawned up to 1 m to either side (and 1 cm
// higher, so that no two touch) all lie in one another's.
inline const char* const kColliderModel =
    "[Main]\nShortTitle=Colliders\n[Colliders]\nNear\nFar\n[Near]\nIgnoreGround=1\n[Far]\nPositionZ=50\nIgnoreGround=1\n"
    "[UserVariables]\nU\n[U]\nValue=spawn(0,rnd(2)-1,0.01,0,0,0,0,0,0,0,0,0,0)\n";

// The same colliders, each copy spawned on its spawner: the copies touch, so each crash test
// is answered by the first copy it asks, while the grid looks at all of them.
inline const char* const kTouchingColliderModel =
    "[Main]\nShortTitle=Colliders\n[Colliders]\nNear\nFar\n[Near]\nIgnoreGround=1\n[Far]\nPositionZ=50\nIgnoreGround=1\n"
    "[UserVariables]\nU\n[U]\nValue=spawn(0)\n";

// The shipped trainer with a propeller-wash zone behind its propeller, and a user variable
// of that name whose value spawns (by default slot 0, the trainer itself, every frame, where
// a child model was meant). Empty when the trainer cannot be read.
inline std::string TrainerSlip(const char* name = "Child", const char* value = "spawn(0,0,0,0,0,0,0,0,0,0,0,0,0)") {
    std::ifstream in(std::string(VL_DATA_FOLDER) + "/MODELS/trainer.3dm", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string list = "[UserVariables]\nSmoothThrottle\n";
    const size_t at = text.find(list);
    if (at == std::string::npos) return {};
    text.insert(at + list.size(), std::string(name) + "\n");
    return text + "\n[" + std::string(name) + "]\nValue=" + value +
           "\n[Winds]\nPropWash\n[PropWash]\nPositionZ=0.4\nOrientationZ=-1\nRadius=0.2\nLength=1.5\n"
           "WindVectorX=0-(10*_Throttle)\n";
}

}  // namespace swarm_models
