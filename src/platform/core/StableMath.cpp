#include "platform/core/StableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vt::stable {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
// pi/2 split so that k * kHalfPiHi is exact for the k a float angle can need here.
constexpr double kHalfPiHi = 1.5707963267341256e+00;   // 33 significant bits
constexpr double kHalfPiLo = 6.0771005065061922e-11;   // the rest

// Taylor series on [-pi/4, pi/4]; the first omitted term is below 1e-17.
double SinPoly(double r) {
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;                // -1/15!
    p = p * r2 + 1.0 / 6227020800.0;                  // 1/13!
    p = p * r2 - 1.0 / 39916800.0;                    // -1/11!
    p = p * r2 + 1.0 / 362880.0;                      // 1/9!
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

double CosPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 20922789888000.0;                // 1/16!
    p = p * r2 - 1.0 / 87178291200.0;                 // -1/14!
    p = p * r2 + 1.0 / 479001600.0;                   // 1/12!
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    p = p * r2 - 0.5;
    return 1.0 + r2 * p;
}

// sin and cos of x together: x reduced by the nearest multiple of pi/2.
void SinCosD(double x, double& s, double& c) {
    if (!std::isfinite(x)) {
        s = c = NAN;
        return;
    }
    const double k = std::floor(x / kHalfPi + 0.5);
    const double r = (x - k * kHalfPiHi) - k * kHalfPiLo;
    const double sr = SinPoly(r), cr = CosPoly(r);
    const long long q = (long long)std::fmod(k, 4.0);
    switch ((q + 4) % 4) {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
    }
}

// atan on [-1, 1]: by atan(t) = pi/6 + atan((t*sqrt3 - 1) / (sqrt3 + t)) down to
// |t| <= tan(pi/12), then the odd series (first omitted term below 1e-17).
double AtanUnit(double t) {
    constexpr double kSqrt3 = 1.73205080756887729353;
    constexpr double kTanPi12 = 0.26794919243112270647;
    const bool negative = t < 0;
    if (negative) t = -t;
    double base = 0;
    if (t > kTanPi12) {
        t = (t * kSqrt3 - 1.0) / (kSqrt3 + t);
        base = kPi / 6.0;
    }
    const double t2 = t * t;
    double p = 0;
    for (int n = 31; n >= 3; n -= 2) p = p * t2 + ((n / 2) % 2 ? -1.0 : 1.0) / double(n);
    double a = base + t + t * t2 * p;
    return negative ? -a : a;
}

double AtanD(double x) {
    if (std::isnan(x)) return x;
    if (x > 1.0) return kHalfPi - AtanUnit(1.0 / x);
    if (x < -1.0) return -kHalfPi - AtanUnit(1.0 / x);
    return AtanUnit(x);
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return NAN;
    if (x == 0) {
        if (y == 0) return std::signbit(x) ? (std::signbit(y) ? -kPi : kPi) : y;
        return y > 0 ? kHalfPi : -kHalfPi;
    }
    if (std::isinf(x) || std::isinf(y)) {
        // Only the direction matters; both infinite is the diagonal.
        const double ax = std::isinf(x) ? (x > 0 ? 1.0 : -1.0) : 0.0;
        const double ay = std::isinf(y) ? (y > 0 ? 1.0 : -1.0) : 0.0;
        if (ax == 0) return ay * kHalfPi;
        if (ay == 0) return ax > 0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
        return Atan2D(ay, ax);
    }
    const double a = AtanD(y / x);
    if (x > 0) return a;
    return y >= 0 ? a + kPi : a - kPi;
}

// 2^x: the integer part exactly by ldexp, the fraction by the series of e^(f ln 2).
double Exp2D(double x) {
    if (std::isnan(x)) return x;
    if (x > 1024) return INFINITY;
    if (x < -1100) return 0;
    // 1/n, rounded once each (IEEE division, the same bits on every build), so that the
    // series needs no division at run time.
    static constexpr double kInverse[18] = {0,        1.0 / 1,  1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 5,
                                            1.0 / 6,  1.0 / 7,  1.0 / 8,  1.0 / 9,  1.0 / 10, 1.0 / 11,
                                            1.0 / 12, 1.0 / 13, 1.0 / 14, 1.0 / 15, 1.0 / 16, 1.0 / 17};
    const double k = std::floor(x);
    const double f = (x - k) * 0.69314718055994530942;
    double p = 0;
    for (int n = 17; n >= 1; --n) p = 1.0 + p * f * kInverse[n];
    // p is in [1, 2): away from the ends of the range, scaling by 2^k is one exact product
    // (the same bits as ldexp, which is slow on some C libraries).
    if (k >= -1021 && k <= 1022) {
        const uint64_t bits = uint64_t(int64_t(k) + 1023) << 52;
        double scale;
        std::memcpy(&scale, &bits, sizeof scale);
        return p * scale;
    }
    return std::ldexp(p, int(k));
}

}  // namespace

void SinCos(float x, float& s, float& c) {
    double sd, cd;
    SinCosD(double(x), sd, cd);
    s = float(sd);
    c = float(cd);
}

float Sin(float x) {
    float s, c;
    SinCos(x, s, c);
    return s;
}

float Cos(float x) {
    float s, c;
    SinCos(x, s, c);
    return c;
}

float Atan2(float y, float x) { return float(Atan2D(double(y), double(x))); }

float Asin(float x) {
    double d = double(x);
    if (std::isnan(d)) return x;
    if (d > 1) d = 1;
    if (d < -1) d = -1;
    return float(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float Exp2(float x) { return float(Exp2D(double(x))); }

}  // namespace vt::stable
