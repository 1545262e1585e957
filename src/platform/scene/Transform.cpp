#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/core/StableMath.h"

namespace vt {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

// Read into locals first: `out` may be either input as far as the compiler knows, which
// otherwise reloads them after every store (every node of every frame drawn comes here).
// The sums are in the same order as ever, so results are the same to the bit.
inline void Mul(const float a[3][3], const float b[3][3], float out[3][3]) {
    const float a00 = a[0][0], a01 = a[0][1], a02 = a[0][2], a10 = a[1][0], a11 = a[1][1], a12 = a[1][2];
    const float a20 = a[2][0], a21 = a[2][1], a22 = a[2][2];
    const float b00 = b[0][0], b01 = b[0][1], b02 = b[0][2], b10 = b[1][0], b11 = b[1][1], b12 = b[1][2];
    const float b20 = b[2][0], b21 = b[2][1], b22 = b[2][2];
    out[0][0] = a00 * b00 + a01 * b10 + a02 * b20;
    out[0][1] = a00 * b01 + a01 * b11 + a02 * b21;
    out[0][2] = a00 * b02 + a01 * b12 + a02 * b22;
    out[1][0] = a10 * b00 + a11 * b10 + a12 * b20;
    out[1][1] = a10 * b01 + a11 * b11 + a12 * b21;
    out[1][2] = a10 * b02 + a11 * b12 + a12 * b22;
    out[2][0] = a20 * b00 + a21 * b10 + a22 * b20;
    out[2][1] = a20 * b01 + a21 * b11 + a22 * b21;
    out[2][2] = a20 * b02 + a21 * b12 + a22 * b22;
}

float Determinant(const float a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}


// stable::SinCos, with the answer for +0 (most nodes turn about one axis, or none) kept from
// the one call that made it: the same function of the same input, without its series.
void SinCosDegrees(float degrees, float& s, float& c) {
    const float radians = degrees * kDeg;
    uint32_t bits;
    std::memcpy(&bits, &radians, sizeof bits);  // the browser's library has no std::bit_cast
    if (bits == 0) {
        static const auto zero = [] {
            float zs, zc;
            stable::SinCos(0.0f, zs, zc);
            return std::pair{zs, zc};
        }();
        s = zero.first;
        c = zero.second;
        return;
    }
    stable::SinCos(radians, s, c);
}
}  // namespace

Affine3 Affine3::TRS(Vec3 tr, Vec3 e, Vec3 s) {
    float cx, sx, cy, sy, cz, sz;
    SinCosDegrees(e.x, sx, cx);
    SinCosDegrees(e.y, sy, cy);
    SinCosDegrees(e.z, sz, cz);
    const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    float yx[3][3], r[3][3];
    Mul(ry, rx, yx);
    Mul(yx, rz, r);
    Affine3 a;
    for (int i = 0; i < 3; ++i) {
        a.m[i][0] = r[i][0] * s.x;
        a.m[i][1] = r[i][1] * s.y;
        a.m[i][2] = r[i][2] * s.z;
    }
    a.t = tr;
    return a;
}

Affine3 Affine3::operator*(const Affine3& o) const {
    Affine3 r;
    Mul(m, o.m, r.m);
    // Apply(o.t), written out: the same sums, with no call in the hottest product there is.
    const Vec3 p = o.t;
    r.t = {(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z) + t.x, (m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z) + t.y,
           (m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z) + t.z};
    return r;
}

Affine3 Affine3::Inverse() const {
    const auto& a = m;
    float det = Determinant(m);
    Affine3 r;
    if (std::fabs(det) < 1e-12f) {
        // A zero scale has no inverse; map everything onto the origin of this frame instead.
        r.t = t * -1.0f;
        return r;
    }
    float inv = 1.0f / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    r.t = r.ApplyVector(t) * -1.0f;
    return r;
}

void Affine3::Decompose(Vec3& e, Vec3& s, Vec3 signs) const {
    float col[3];
    for (int j = 0; j < 3; ++j) col[j] = std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
    float det = Determinant(m);
    float sg[3] = {signs.x < 0 ? -1.0f : 1.0f, signs.y < 0 ? -1.0f : 1.0f, signs.z < 0 ? -1.0f : 1.0f};
    // The mirror count must agree with the determinant; if the hint does not, mirror x alone.
    if ((sg[0] * sg[1] * sg[2] < 0) != (det < 0)) sg[0] = det < 0 ? -1.0f : 1.0f, sg[1] = sg[2] = 1.0f;
    s = {col[0] * sg[0], col[1] * sg[1], col[2] * sg[2]};
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = col[j] > 1e-12f ? m[i][j] / (col[j] * sg[j]) : (i == j ? 1.0f : 0.0f);
    float sx = std::clamp(-r[1][2], -1.0f, 1.0f);
    float x = stable::Asin(sx), y, z;
    if (std::sqrt(r[1][0] * r[1][0] + r[1][1] * r[1][1]) > 1e-6f) {
        z = stable::Atan2(r[1][0], r[1][1]);
        y = stable::Atan2(r[0][2], r[2][2]);
    } else {  // x at +-90 degrees: z and y turn about the same axis; put it all in y
        z = 0;
        y = stable::Atan2(-r[2][0], r[0][0]);
    }
    e = {x / kDeg, y / kDeg, z / kDeg};
}

}  // namespace vt
