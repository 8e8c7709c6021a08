#pragma once
// Small model files for the instance tests, written from parts.

#include "platform/math/math3d.h"

#include <cstdio>
#include <string>
#include <vector>

struct TestMass {
    float x, y, z;
    double weight;
};

inline std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// [Masses] with one section per mass (M0, M1, ...).
inline std::string MassesText(const std::vector<TestMass>& masses) {
    std::string list = "[Masses]\n", sections;
    for (size_t i = 0; i < masses.size(); ++i) {
        const std::string name = "M" + std::to_string(i);
        list += name + "\n";
        sections += "[" + name + "]\nPositionX=" + Number(masses[i].x) + "\nPositionY=" + Number(masses[i].y) +
                    "\nPositionZ=" + Number(masses[i].z) + "\nValue=" + Number(masses[i].weight) + "\n";
    }
    return list + sections;
}

// [ContactForces] with four contacts C0..C3 at the points, rolling along body z.
inline std::string ContactsText(const Vector3 (&points)[4], const std::string& extraKeys = "") {
    std::string text = "[ContactForces]\nC0\nC1\nC2\nC3\n";
    for (int i = 0; i < 4; ++i)
        text += "[C" + std::to_string(i) + "]\nPositionX=" + Number(points[i].x) + "\nPositionY=" +
                Number(points[i].y) + "\nPositionZ=" + Number(points[i].z) + "\nVectorZ=1\n" + extraKeys;
    return text;
}

// A surface that only drags a little (so that the model runs the sub-step rate of models
// with surfaces).
inline std::string DragSurfaceText(double area = 0.001) {
    return "[WindForces]\nDrag\n[Drag]\nVectorZ=1\nUpVectorY=1\nArea=" + Number(area) +
           "\nCoeffOfLift=0\nCoeffOfDrag=1\n";
}

// A 1 kg box: masses at the corners of a 0.4 x 0.2 x 0.6 block centred 0.15 above the body
// origin.
inline std::vector<TestMass> BoxMasses() {
    std::vector<TestMass> masses;
    for (float x : {-0.2f, 0.2f})
        for (float y : {0.05f, 0.25f})
            for (float z : {-0.3f, 0.3f}) masses.push_back({x, y, z, 9.81 / 8});
    return masses;
}

// Four coplanar contacts in cyclic order under the box: a rectangle in the plane y = 0.
inline void BoxContacts(Vector3 (&points)[4]) {
    points[0] = {-0.2f, 0.0f, 0.3f};
    points[1] = {0.2f, 0.0f, 0.3f};
    points[2] = {0.2f, 0.0f, -0.3f};
    points[3] = {-0.2f, 0.0f, -0.3f};
}
