// 3D affine transforms for the scene graph: a 3x3 linear part and a translation.
// Euler angles are degrees, applied z first, then x, then y, as the scene's authors expect.
#pragma once
#include "platform/core/Math.h"

namespace vt {

struct Affine3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    static Affine3 TRS(Vec3 translation, Vec3 eulerDegrees, Vec3 scale);
    Affine3 operator*(const Affine3& o) const;
    // Inline: every node drawn in every frame comes here.
    Vec3 Apply(Vec3 p) const { return ApplyVector(p) + t; }  // point
    Vec3 ApplyVector(Vec3 v) const {                          // direction, no translation
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Affine3 Inverse() const;
    // Reads the linear part back as Euler degrees (same order as TRS) and a per-axis scale.
    // Exact for any TRS with non-zero scale; a sheared matrix gives its nearest such reading.
    // `scaleSigns` picks which axes carry a mirror when the matrix has one.
    void Decompose(Vec3& eulerDegrees, Vec3& scale, Vec3 scaleSigns = {1, 1, 1}) const;
};

}  // namespace vt
