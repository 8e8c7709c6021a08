#pragma once
// The one constructor of local frames: the matrix that carries points into the frame with
// a given origin, whose X axis points towards a first point and whose XY plane holds a
// second point on its +Y side. Aerodynamic surfaces build their airflow frame with it,
// wind zones their axial frame, ground contacts their hinge frames, billboards and the
// camera their facing frames.
//
// The frame is found by three turns: a yaw about Y that brings the first point into the
// XY plane, a pitch about Z that brings it onto +X, and a roll about X that brings the
// second point into the XY plane. Components within 1e-5 of 0 count as zero, which gives
// the degenerate cases fixed answers: a first point on the origin gives no yaw and no
// pitch, a first point straight above gives a pitch of -pi/2, a second point on the X axis
// gives no roll. The upper-left 3 x 3 block of the result is a rotation, so the result's
// inverse carries frame vectors back.

#include "platform/math/math3d.h"

// Which of the three turns an angle is for; they differ in sign and quadrant rules.
enum class FrameTurn { Yaw, Pitch, Roll };

// The angle of one turn from the two components u and v (see frame_matrix.cpp).
float FrameTurnAngle(FrameTurn turn, float u, float v);

Matrix BuildFrameMatrix(const Vector3& origin, const Vector3& first, const Vector3& second);

// The frame's +Y axis in outside directions: (0, 1, 0) carried back by the frame's inverse
// (by its transpose when it has none), to the bit as Vec3TransformCoord gives it.
Vector3 FrameYAxisOutside(const Matrix& frame);
