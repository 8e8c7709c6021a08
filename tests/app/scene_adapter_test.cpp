// The adapter's read-out of the flown model's orientation.

#include "app/scene_adapter.h"

#include <gtest/gtest.h>

TEST(SceneAdapter, RotationAnglesUndoTheRotationsAboutXThenYThenZ) {
    // The middle angle stays within a quarter turn either way (-1.2 and 1.3 at most), because
    // beyond it another triple describes the same matrix. X and Z may go further, as -2.9 and 2.5
    // do.
    const Vector3 cases[] = {{0, 0, 0}, {0.3f, 0, 0}, {0, -1.2f, 0}, {0, 0, 2.5f}, {0.4f, -0.7f, 1.1f}, {-2.9f, 1.3f, -0.2f}};
    for (const Vector3& angles : cases) {
        Matrix m = MatrixMultiply(MatrixRotationX(angles.x),
                                  MatrixMultiply(MatrixRotationY(angles.y), MatrixRotationZ(angles.z)));
        Vector3 back = RotationAngles(m);
        EXPECT_NEAR(back.x, angles.x, 1e-4) << angles.x << " " << angles.y << " " << angles.z;
        EXPECT_NEAR(back.y, angles.y, 1e-4);
        EXPECT_NEAR(back.z, angles.z, 1e-4);
    }
}
